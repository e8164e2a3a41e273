// The picture on the clipboard as a device-independent bitmap (CF_DIB):
// 24 bits a pixel, bottom-up, rows padded to four bytes.
#include <cstring>

#include <fmt/format.h>

#include "platform/clipboard.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {

std::unexpected<Error> lastError(const char* what) {
  const DWORD code = GetLastError();
  return fail(fmt::format("{}: Fehler {}", what, code), ErrorKind::Io);
}

}  // namespace

Status SetClipboardImage(std::span<const uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return fail("Bild nicht kodierbar", ErrorKind::Invalid);
  }
  const auto w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const size_t stride = (w * 3 + 3) & ~size_t{3};
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + stride * h);
  if (mem == nullptr) return lastError("GlobalAlloc");
  auto* base = static_cast<uint8_t*>(GlobalLock(mem));
  if (base == nullptr) {
    GlobalFree(mem);
    return lastError("GlobalLock");
  }
  BITMAPINFOHEADER bi{};
  bi.biSize = sizeof bi;
  bi.biWidth = width;
  bi.biHeight = height;  // positive: the last row first
  bi.biPlanes = 1;
  bi.biBitCount = 24;
  bi.biCompression = BI_RGB;
  bi.biSizeImage = static_cast<DWORD>(stride * h);
  std::memcpy(base, &bi, sizeof bi);
  uint8_t* bits = base + sizeof bi;
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* src = rgba.data() + (h - 1 - y) * w * 4;
    uint8_t* dst = bits + y * stride;
    for (size_t x = 0; x < w; ++x, src += 4, dst += 3) {
      dst[0] = src[2];
      dst[1] = src[1];
      dst[2] = src[0];
    }
    std::memset(dst, 0, stride - w * 3);
  }
  GlobalUnlock(mem);

  if (!OpenClipboard(nullptr)) {
    GlobalFree(mem);
    return lastError("OpenClipboard");
  }
  EmptyClipboard();
  // The clipboard owns the memory once it took it.
  if (SetClipboardData(CF_DIB, mem) == nullptr) {
    auto err = lastError("SetClipboardData");
    CloseClipboard();
    GlobalFree(mem);
    return err;
  }
  CloseClipboard();
  return {};
}

// The system keeps the bitmap: nothing of ours serves it.
void EndClipboard() {}

}  // namespace kestrune::platform
