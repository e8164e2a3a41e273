#include "jpeg/decode.h"

#include <turbojpeg.h>

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace kestrune::jpeg {

namespace {

// A decompressor per call: making one costs microseconds beside a decode
// of milliseconds. (A thread_local one is no option: in the Windows build its
// destructor runs on storage the thread has already given back.)
struct Decompressor {
  tjhandle h = tjInitDecompress();
  Decompressor() = default;
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
  ~Decompressor() {
    if (h) tjDestroy(h);
  }
};

}  // namespace

namespace {

// minWidth 0: the full size; else 1/8 of it, or 1/4 when 1/8 would be
// narrower than minWidth.
Status decode(std::span<const uint8_t> jpeg, Image& out, Pixels format, int minWidth) {
  out.width = out.height = 0;
  Decompressor d;
  if (!d.h) return fail("jpeg: " + std::string(tjGetErrorStr()));
  if (jpeg.empty()) return fail("jpeg: keine Bilddaten", ErrorKind::Invalid);
  const auto size = static_cast<unsigned long>(jpeg.size());
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(d.h, jpeg.data(), size, &w, &h, &subsamp, &colorspace) != 0) {
    return fail("jpeg: " + std::string(tjGetErrorStr2(d.h)), ErrorKind::Invalid);
  }
  if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels) {
    return fail(fmt::format("jpeg: ungueltige Bildgroesse {}x{}", w, h), ErrorKind::Invalid);
  }
  int flags = TJFLAG_STOPONWARNING;
  if (minWidth > 0) {
    // A small picture loses nothing to the faster, less exact transforms.
    flags |= TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;
    const tjscalingfactor eighth{1, 8}, quarter{1, 4};
    const tjscalingfactor f = TJSCALED(w, eighth) >= minWidth ? eighth : quarter;
    w = TJSCALED(w, f);
    h = TJSCALED(h, f);
  }
  const int channels = format == Pixels::Gray ? 1 : 4;
  out.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels));
  // A warning (truncated data, a corrupt row) is an error too: the image
  // would show grey or garbled parts.
  if (tjDecompress2(d.h, jpeg.data(), size, out.pixels.data(), w, w * channels, h,
                    format == Pixels::Gray ? TJPF_GRAY : TJPF_RGBA, flags) != 0) {
    return fail("jpeg: " + std::string(tjGetErrorStr2(d.h)), ErrorKind::Invalid);
  }
  out.width = w;
  out.height = h;
  return {};
}

}  // namespace

Status Decode(std::span<const uint8_t> jpeg, Image& out, Pixels format) { return decode(jpeg, out, format, 0); }

Status DecodeReduced(std::span<const uint8_t> jpeg, int minWidth, Image& out) {
  return decode(jpeg, out, Pixels::RGBA, std::max(minWidth, 1));
}

Result<Image> Decode(std::span<const uint8_t> jpeg, Pixels format) {
  Image img;
  if (auto s = Decode(jpeg, img, format); !s) return fail(s.error());
  return img;
}

}  // namespace kestrune::jpeg
