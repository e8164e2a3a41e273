#include "capture/jpeg.h"

#include <algorithm>
#include <memory>
#include <string>

#include <turbojpeg.h>

namespace kestrune::capture {

namespace {

struct HandleCloser {
  void operator()(void* h) const { tjDestroy(h); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct BufferFree {
  void operator()(unsigned char* p) const { tjFree(p); }
};

std::string tjMessage(void* h) { return tjGetErrorStr2(h); }

}  // namespace

Result<std::vector<uint8_t>> EncodeJPEG(const platform::Frame& f, int64_t quality) {
  if (f.width <= 0 || f.height <= 0) return fail("jpeg kodieren: leeres Bild", ErrorKind::Invalid);
  if (f.width > kMaxJpegSide || f.height > kMaxJpegSide)
    return fail(fmt::format("jpeg kodieren: Bild zu gross ({}x{})", f.width, f.height), ErrorKind::Invalid);
  if (!f.complete()) return fail("jpeg kodieren: Pixelpuffer zu kurz", ErrorKind::Invalid);
  Handle h(tjInitCompress());
  if (!h) return fail(fmt::format("jpeg kodieren: {}", tjGetErrorStr2(nullptr)));
  int q = static_cast<int>(std::clamp<int64_t>(quality, 1, 100));
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  // The encoder reads either order itself: no converted copy of the frame.
  const int format = f.order == platform::PixelOrder::BGRA ? TJPF_BGRX : TJPF_RGBX;
  int rc = tjCompress2(h.get(), f.pixels(), f.width, static_cast<int>(f.stride()), f.height, format, &buf, &size,
                       TJSAMP_420, q, 0);
  std::unique_ptr<unsigned char, BufferFree> owned(buf);
  if (rc != 0) return fail(fmt::format("jpeg kodieren: {}", tjMessage(h.get())));
  return std::vector<uint8_t>(buf, buf + size);
}

Result<platform::Frame> DecodeJPEG(std::span<const uint8_t> jpeg) {
  if (jpeg.empty()) return fail("jpeg dekodieren: keine Daten", ErrorKind::Invalid);
  Handle h(tjInitDecompress());
  if (!h) return fail(fmt::format("jpeg dekodieren: {}", tjGetErrorStr2(nullptr)));
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height, &subsamp,
                          &colorspace) != 0)
    return fail(fmt::format("jpeg dekodieren: {}", tjMessage(h.get())), ErrorKind::Invalid);
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxDecodePixels)
    return fail(fmt::format("jpeg dekodieren: Bildgroesse {}x{} nicht unterstuetzt", width, height),
                ErrorKind::Invalid);
  platform::Frame out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<size_t>(width) * height * 4);
  // A warning (truncated data, a corrupt segment) is an error too: the image
  // would show grey or garbled parts.
  if (tjDecompress2(h.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), out.rgba.data(), width, width * 4,
                    height, TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
    return fail(fmt::format("jpeg dekodieren: {}", tjMessage(h.get())), ErrorKind::Invalid);
  return out;
}

}  // namespace kestrune::capture
