// Stored shots back to grey pixels, which is all recognition reads.
#pragma once

#include <cstdint>
#include <span>

#include "common/error.h"
#include "ocr/regions.h"

namespace kestrune::ocr {

// Through the one decoder (jpeg/decode.h), to grey: that skips the colour
// conversion and a quarter of the memory. Corrupt or oversized input is an
// error of kind Invalid.
Result<Gray> DecodeGray(std::span<const uint8_t> jpeg);

}  // namespace kestrune::ocr
