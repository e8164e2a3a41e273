// The bytes the crash-test child stores for a row key.
#pragma once

#include "db/testbytes.h"

namespace kestrune::testing {

inline std::vector<uint8_t> crashRowBytes(int64_t key) {
  return bytesFor(static_cast<uint64_t>(key), 1000 + static_cast<size_t>(key * 7919 % 40000));
}

}  // namespace kestrune::testing
