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

}  // namespace kestrune::capture
