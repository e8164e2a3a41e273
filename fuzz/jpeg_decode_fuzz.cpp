// Stored images come back from a database file that anyone can edit: the
// decoder must answer every byte string with an image or an error.
#include <cstddef>
#include <cstdint>
#include <span>

#include "capture/jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto img = kestrune::capture::DecodeJPEG(std::span<const uint8_t>(data, size));
  if (img && img->rgba.size() != static_cast<size_t>(img->width) * img->height * 4) __builtin_trap();
  return 0;
}
