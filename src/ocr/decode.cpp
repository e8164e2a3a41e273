#include "ocr/decode.h"

#include <utility>

#include "jpeg/decode.h"

namespace kestrune::ocr {

Result<Gray> DecodeGray(std::span<const uint8_t> jpeg) {
  auto img = jpeg::Decode(jpeg, jpeg::Pixels::Gray);
  if (!img) return fail(img.error());
  Gray out;
  out.width = img->width;
  out.height = img->height;
  out.pixels = std::move(img->pixels);
  return out;
}

}  // namespace kestrune::ocr
