#include "ocr/decode.h"

#include <turbojpeg.h>

#include <string>

#include <fmt/format.h>

namespace kestrune::ocr {

namespace {

// No screen comes near this; a few header bytes can claim more.
constexpr int64_t kMaxPixels = int64_t{1} << 27;

}  // namespace

Result<Gray> DecodeGray(std::span<const uint8_t> jpeg) {
  if (jpeg.empty()) return fail("jpeg: keine Bilddaten", ErrorKind::Invalid);
  tjhandle h = tjInitDecompress();
  if (h == nullptr) return fail("jpeg: " + std::string(tjGetErrorStr()));
  Gray out;
  int subsamp = 0, colorspace = 0;
  const auto size = static_cast<unsigned long>(jpeg.size());
  std::string err;
  if (tjDecompressHeader3(h, jpeg.data(), size, &out.width, &out.height, &subsamp, &colorspace) != 0) {
    err = tjGetErrorStr2(h);
  } else if (out.width <= 0 || out.height <= 0 || int64_t{out.width} * out.height > kMaxPixels) {
    err = fmt::format("ungueltige Bildgroesse {}x{}", out.width, out.height);
  } else {
    out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    if (tjDecompress2(h, jpeg.data(), size, out.pixels.data(), out.width, out.width, out.height, TJPF_GRAY,
                      TJFLAG_STOPONWARNING) != 0)
      err = tjGetErrorStr2(h);
  }
  tjDestroy(h);
  if (!err.empty()) return fail("jpeg: " + err, ErrorKind::Invalid);
  return out;
}

}  // namespace kestrune::ocr
