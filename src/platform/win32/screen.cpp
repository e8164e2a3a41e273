// Displays in EnumDisplayMonitors order and grabs by BitBlt from the screen
// into a 32-bit DIB section.
#include <fmt/format.h>

#include "platform/convert.h"
#include "platform/screen.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {

BOOL CALLBACK addMonitor(HMONITOR, HDC, LPRECT r, LPARAM out) {
  reinterpret_cast<std::vector<Rect>*>(out)->push_back(
      {r->left, r->top, r->right - r->left, r->bottom - r->top});
  return TRUE;
}

std::vector<Rect> monitors() {
  std::vector<Rect> out;
  EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&out));
  return out;
}

class Win32Screen final : public Screen {
 public:
  ~Win32Screen() override { drop(); }

  int NumDisplays() override { return static_cast<int>(monitors().size()); }

  Rect DisplayBounds(int i) override { return displayAt(monitors(), i); }

  Status Grab(const Rect& r, Frame& out) override {
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (r.width <= 0 || r.height <= 0 || r.x < vx || r.y < vy || r.x + r.width > vx + vw ||
        r.y + r.height > vy + vh) {
      return fail(fmt::format("bildschirm lesen: rechteck {}x{}+{}+{} liegt nicht auf dem bildschirm",
                              r.width, r.height, r.x, r.y),
                  ErrorKind::Invalid);
    }
    if (!prepare(r.width, r.height)) return lastError("CreateDIBSection");
    HDC screen = GetDC(nullptr);
    if (!screen) return lastError("GetDC");
    const BOOL ok = BitBlt(mem_, 0, 0, r.width, r.height, screen, r.x, r.y, SRCCOPY | CAPTUREBLT);
    const DWORD err = GetLastError();
    ReleaseDC(nullptr, screen);
    if (!ok) return lastError("BitBlt", err);
    GdiFlush();

    // BGRA rows top-down into RGBA, whatever the screen left in alpha.
    out.width = r.width;
    out.height = r.height;
    out.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
    const uint8_t* src = bits_;
    uint8_t* dst = out.rgba.data();
    for (size_t i = 0, n = out.rgba.size(); i < n; i += 4) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
      dst[i + 3] = 255;
    }
    return {};
  }

 private:
  // A DIB section of exactly w x h, kept from grab to grab.
  bool prepare(int w, int h) {
    if (dib_ && w == w_ && h == h_) return true;
    drop();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    mem_ = CreateCompatibleDC(nullptr);
    if (!mem_) return false;
    dib_ = CreateDIBSection(mem_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib_) return false;
    old_ = SelectObject(mem_, dib_);
    bits_ = static_cast<uint8_t*>(bits);
    w_ = w;
    h_ = h;
    return true;
  }

  void drop() {
    if (mem_ && old_) SelectObject(mem_, old_);
    if (dib_) DeleteObject(dib_);
    if (mem_) DeleteDC(mem_);
    mem_ = nullptr;
    dib_ = nullptr;
    old_ = nullptr;
    bits_ = nullptr;
    w_ = h_ = 0;
  }

  static std::unexpected<Error> lastError(const char* call, DWORD err = GetLastError()) {
    return fail(fmt::format("bildschirm lesen: {} fehlgeschlagen (Fehler {})", call, err), ErrorKind::Io);
  }

  HDC mem_ = nullptr;
  HBITMAP dib_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint8_t* bits_ = nullptr;
  int w_ = 0, h_ = 0;
};

}  // namespace

Result<std::unique_ptr<Screen>> NewScreen() { return std::make_unique<Win32Screen>(); }

}  // namespace kestrune::platform
