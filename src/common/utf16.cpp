/*
 * Builds the Invalid-kind errors the strict conversions return, naming the byte or unit offset
 * where input went wrong.
 */
#include "common/utf16.h"

#include <fmt/format.h>

namespace kestrune::detail {

Error invalidUtf8(size_t at) { return Error(fmt::format("not valid UTF-8 at byte {}", at), ErrorKind::Invalid); }

Error invalidUtf16(size_t at) {
  return Error(fmt::format("not valid UTF-16 at unit {}: a lone surrogate", at), ErrorKind::Invalid);
}

}  // namespace kestrune::detail
