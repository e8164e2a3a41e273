// Stored shots back to pixels: the one JPEG decoder, for the gallery, the
// text recognition, the tests and the fuzzer. Shots come from a database
// file that anyone can edit, so every byte string gives an image or an error.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace kestrune::jpeg {

// A few header bytes can claim gigabytes: no screen comes near this.
inline constexpr int64_t kMaxPixels = int64_t{1} << 27;

enum class Pixels {
  RGBA,  // 4 bytes a pixel, opaque, for drawing
  Gray,  // 1 byte a pixel: all recognition reads, without the colour conversion
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom, without padding
};

// Decodes into out, reusing its buffer. Empty, corrupt or truncated input
// (a damaged row included) and sizes beyond kMaxPixels are errors of kind
// Invalid; out then has width and height 0.
Status Decode(std::span<const uint8_t> jpeg, Image& out, Pixels format = Pixels::RGBA);
Result<Image> Decode(std::span<const uint8_t> jpeg, Pixels format = Pixels::RGBA);
// RGBA at 1/8 of the size, or 1/4 when 1/8 would be narrower than minWidth:
// the decoder then skips most of the work.
Status DecodeReduced(std::span<const uint8_t> jpeg, int minWidth, Image& out);

}  // namespace kestrune::jpeg
