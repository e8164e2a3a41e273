// Stored images come back from a database file that anyone can edit: the
// decoder must answer every byte string with an image or an error, in both
// of its pixel formats.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "jpeg/decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace kj = kestrune::jpeg;
  kj::Image img;
  for (auto [format, bytesPerPixel] : {std::pair{kj::Pixels::RGBA, 4}, std::pair{kj::Pixels::Gray, 1}}) {
    const bool ok = kj::Decode(std::span<const uint8_t>(data, size), img, format).has_value();
    if (ok && img.pixels.size() != static_cast<size_t>(img.width) * img.height * bytesPerPixel) __builtin_trap();
    if (!ok && (img.width != 0 || img.height != 0)) __builtin_trap();
  }
  return 0;
}
