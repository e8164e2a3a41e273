// A decoded image in memory, ready to be uploaded for drawing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace kestrune::ui {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom
};

// Decodes a JPEG into RGBA, reusing the buffer of `out`. Corrupt, truncated
// or oversized input is an error; `out` then holds no usable image.
Status DecodeJPEG(std::span<const uint8_t> jpeg, Image& out);
// Decodes at 1/8 of the size, or 1/4 when 1/8 would be narrower than
// minWidth: the decoder then skips most of the work.
Status DecodeJPEGReduced(std::span<const uint8_t> jpeg, int minWidth, Image& out);

}  // namespace kestrune::ui
