#include "ui/image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>

namespace kestrune::ui {

namespace {

// A few header bytes can claim gigabytes: refuse what no screen produces.
constexpr int64_t kMaxPixels = int64_t{1} << 27;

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

// Decodes at num/denom of the full size; denom is 1 for the full size.
Status decodeScaled(std::span<const uint8_t> jpeg, int minWidth, Image& out) {
  Decompressor d;
  if (!d.h) return fail("jpeg: " + std::string(tjGetErrorStr()));
  if (jpeg.empty()) return fail("jpeg: keine Bilddaten", ErrorKind::Invalid);
  int w = 0, h = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(d.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), &w, &h, &subsamp,
                          &colorspace) != 0) {
    return fail("jpeg: " + std::string(tjGetErrorStr2(d.h)), ErrorKind::Invalid);
  }
  if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxPixels) {
    return fail("jpeg: ungueltige Bildgroesse " + std::to_string(w) + "x" + std::to_string(h), ErrorKind::Invalid);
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
  std::vector<uint8_t> pixels = std::move(out.rgba);
  pixels.resize(static_cast<size_t>(w) * h * 4);
  if (tjDecompress2(d.h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), pixels.data(), w, w * 4, h,
                    TJPF_RGBA, flags) != 0) {
    out.rgba = std::move(pixels);
    out.width = out.height = 0;
    return fail("jpeg: " + std::string(tjGetErrorStr2(d.h)), ErrorKind::Invalid);
  }
  out.width = w;
  out.height = h;
  out.rgba = std::move(pixels);
  return {};
}

}  // namespace

Status DecodeJPEG(std::span<const uint8_t> jpeg, Image& out) { return decodeScaled(jpeg, 0, out); }

Status DecodeJPEGReduced(std::span<const uint8_t> jpeg, int minWidth, Image& out) {
  return decodeScaled(jpeg, std::max(minWidth, 1), out);
}

}  // namespace kestrune::ui
