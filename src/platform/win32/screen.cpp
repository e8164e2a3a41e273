// Displays in EnumDisplayMonitors order and grabs by BitBlt from the screen
// into a 32-bit DIB section.
#include <map>
#include <utility>
#include <vector>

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
  ~Win32Screen() override {
    for (auto& [key, dib] : dibs_) drop(dib);
    freeRetired();
  }

  int NumDisplays() override { return static_cast<int>(monitors().size()); }

  Rect DisplayBounds(int i) override { return displayAt(monitors(), i); }

  Status Grab(const Rect& r, Frame& out) override {
    auto dib = blit(r);
    if (!dib) return fail(dib.error());
    // BGRA rows top-down into RGBA, whatever the screen left in alpha.
    out.width = r.width;
    out.height = r.height;
    out.order = PixelOrder::RGBA;
    out.shared = nullptr;
    out.sharedStride = 0;
    out.rgba.resize(static_cast<size_t>(r.width) * r.height * 4);
    const uint8_t* src = (*dib)->bits;
    uint8_t* dst = out.rgba.data();
    for (size_t i = 0, n = out.rgba.size(); i < n; i += 4) {
      dst[i] = src[i + 2];
      dst[i + 1] = src[i + 1];
      dst[i + 2] = src[i];
      dst[i + 3] = 255;
    }
    return {};
  }

  // The DIB section's BGRA rows as they are.
  Status GrabShared(const Rect& r, Frame& out) override {
    auto dib = blit(r);
    if (!dib) return fail(dib.error());
    out.width = r.width;
    out.height = r.height;
    out.order = PixelOrder::BGRA;
    out.rgba.clear();
    out.shared = (*dib)->bits;
    out.sharedStride = static_cast<size_t>(r.width) * 4;
    return {};
  }

  // The frames of the last tick are gone: what was retired since goes now,
  // and so do the sections of places no display was grabbed at.
  void BeginTick() override {
    freeRetired();
    for (auto it = dibs_.begin(); it != dibs_.end();) {
      if (it->second.used) {
        it->second.used = false;
        ++it;
      } else {
        retired_.push_back(it->second);
        it = dibs_.erase(it);
      }
    }
  }

 private:
  struct Dib {
    HDC mem = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint8_t* bits = nullptr;
    int w = 0, h = 0;
    bool used = false;  // grabbed since the last BeginTick
  };

  Result<Dib*> blit(const Rect& r) {
    const int vx = GetSystemMetrics(SM_XVIRTUALSCREEN), vy = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const int vw = GetSystemMetrics(SM_CXVIRTUALSCREEN), vh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (r.width <= 0 || r.height <= 0 || r.x < vx || r.y < vy || r.x + r.width > vx + vw ||
        r.y + r.height > vy + vh) {
      return fail(offScreen(r));
    }
    Dib* dib = prepare(r);
    if (!dib) return lastError("CreateDIBSection");
    HDC screen = GetDC(nullptr);
    if (!screen) return lastError("GetDC");
    const BOOL ok = BitBlt(dib->mem, 0, 0, r.width, r.height, screen, r.x, r.y, SRCCOPY | CAPTUREBLT);
    const DWORD err = GetLastError();
    ReleaseDC(nullptr, screen);
    if (!ok) return lastError("BitBlt", err);
    GdiFlush();
    return dib;
  }

  // A DIB section of exactly the rectangle's size per position, kept from
  // grab to grab, so that the frames of one tick stay valid side by side. A
  // section given up within a tick is retired, not freed: a frame of this
  // tick may still point into it.
  Dib* prepare(const Rect& r) {
    const auto key = std::make_pair(r.x, r.y);
    if (auto it = dibs_.find(key); it != dibs_.end()) {
      if (it->second.w == r.width && it->second.h == r.height) {
        it->second.used = true;
        return &it->second;
      }
      retired_.push_back(it->second);
      dibs_.erase(it);
    }
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = r.width;
    bi.bmiHeader.biHeight = -r.height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    Dib dib;
    void* bits = nullptr;
    dib.mem = CreateCompatibleDC(nullptr);
    if (dib.mem) dib.bitmap = CreateDIBSection(dib.mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib.bitmap) {
      drop(dib);
      return nullptr;
    }
    dib.old = SelectObject(dib.mem, dib.bitmap);
    dib.bits = static_cast<uint8_t*>(bits);
    dib.w = r.width;
    dib.h = r.height;
    dib.used = true;
    return &dibs_.emplace(key, dib).first->second;
  }

  static void drop(Dib& dib) {
    if (dib.mem && dib.old) SelectObject(dib.mem, dib.old);
    if (dib.bitmap) DeleteObject(dib.bitmap);
    if (dib.mem) DeleteDC(dib.mem);
    dib = {};
  }

  void freeRetired() {
    for (Dib& dib : retired_) drop(dib);
    retired_.clear();
  }

  static std::unexpected<Error> lastError(const char* call, DWORD err = GetLastError()) {
    return fail(fmt::format("bildschirm lesen: {} fehlgeschlagen (Fehler {})", call, err), ErrorKind::Io);
  }

  std::map<std::pair<int, int>, Dib> dibs_;
  std::vector<Dib> retired_;  // given up this tick, freed at the next
};

}  // namespace

Result<std::unique_ptr<Screen>> NewScreen() { return std::make_unique<Win32Screen>(); }

}  // namespace kestrune::platform
