// Displays from XRandR monitors (Xinerama, then the root window, as
// fallbacks) and grabs with MIT-SHM, XGetImage when shared memory fails.
//
// Index of this file:
//   [SECTION] Display lists (XRandR, Xinerama, root)
//   [SECTION] Pixel conversion
//   [SECTION] The screen (grabs with MIT-SHM or XGetImage)
//   [SECTION] Construction

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "common/text.h"
#include "platform/convert.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform::x11 {

// [SECTION] Display lists (XRandR, Xinerama, root)

std::vector<Rect> randrMonitors(Display* dpy) {
  std::vector<Rect> out;
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &ev, &err) || !XRRQueryVersion(dpy, &major, &minor) ||
      major * 100 + minor < 105) {
    return out;
  }
  int n = 0;
  XRRMonitorInfo* m = XRRGetMonitors(dpy, DefaultRootWindow(dpy), True, &n);
  for (int i = 0; m && i < n; ++i) out.push_back({m[i].x, m[i].y, m[i].width, m[i].height});
  if (m) XRRFreeMonitors(m);
  return out;
}

std::vector<Rect> xineramaMonitors(Display* dpy) {
  std::vector<Rect> out;
  int ev = 0, err = 0;
  if (!XineramaQueryExtension(dpy, &ev, &err) || !XineramaIsActive(dpy)) return out;
  int n = 0;
  XineramaScreenInfo* s = XineramaQueryScreens(dpy, &n);
  for (int i = 0; s && i < n; ++i) {
    out.push_back({s[i].x_org, s[i].y_org, s[i].width, s[i].height});
  }
  if (s) XFree(s);
  return out;
}

std::vector<Rect> rootMonitor(Display* dpy) {
  // Asked from the server: DisplayWidth() keeps the size at connection time.
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (!XGetGeometry(dpy, DefaultRootWindow(dpy), &root, &x, &y, &w, &h, &border, &depth)) return {};
  return {{0, 0, static_cast<int>(w), static_cast<int>(h)}};
}

namespace {

// [SECTION] Pixel conversion

// Shifts that bring a channel mask down to 8 bits.
struct Channel {
  int shift = 0;  // right shift of the pixel value (negative: left)
  unsigned long mask = 0;
};
Channel channelOf(unsigned long mask) {
  if (!mask) return {};
  const int low = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  return {low + bits - 8, mask};
}
uint8_t take(unsigned long pixel, Channel c) {
  const unsigned long v = pixel & c.mask;
  return static_cast<uint8_t>(c.shift >= 0 ? v >> c.shift : v << -c.shift);
}

// The common layout: 32-bit BGRX in host order.
bool isBgrx(const XImage* img) {
  const bool hostLsb = std::endian::native == std::endian::little;
  return img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
         img->blue_mask == 0xFF && (img->byte_order == LSBFirst) == hostLsb;
}

// The image as opaque RGBA. The common layout takes the fast path; any other
// visual goes through XGetPixel.
void toRgba(XImage* img, int w, int h, Frame& out) {
  out.width = w;
  out.height = h;
  out.order = PixelOrder::RGBA;
  out.shared = nullptr;
  out.sharedStride = 0;
  out.rgba.resize(static_cast<size_t>(w) * h * 4);
  if (isBgrx(img)) {
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const uint8_t*>(img->data + static_cast<size_t>(y) * img->bytes_per_line);
      uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * w * 4;
      for (int x = 0; x < w; ++x) {
        uint32_t p;
        std::memcpy(&p, src + x * 4, 4);
        const uint32_t rgba = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | 0xFF000000u;
        std::memcpy(dst + x * 4, &rgba, 4);
      }
    }
    if constexpr (std::endian::native == std::endian::big) {
      // The packed value above is little-endian RGBA; swap for big-endian hosts.
      for (size_t i = 0; i < out.rgba.size(); i += 4) {
        std::swap(out.rgba[i], out.rgba[i + 3]);
        std::swap(out.rgba[i + 1], out.rgba[i + 2]);
      }
    }
    return;
  }
  const Channel r = channelOf(img->red_mask), g = channelOf(img->green_mask), b = channelOf(img->blue_mask);
  uint8_t* dst = out.rgba.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      *dst++ = take(p, r);
      *dst++ = take(p, g);
      *dst++ = take(p, b);
      *dst++ = 255;
    }
  }
}

// [SECTION] The screen (grabs with MIT-SHM or XGetImage)

class X11Screen final : public Screen {
 public:
  X11Screen(Display* dpy, bool useShm) : dpy_(dpy) {
    int major = 0, minor = 0;
    Bool pixmaps = False;
    shm_ = useShm && XShmQueryVersion(dpy_, &major, &minor, &pixmaps);
  }
  ~X11Screen() override {
    retireAll();
    freeRetired();
    XCloseDisplay(dpy_);
  }

  int NumDisplays() override { return static_cast<int>(monitors().size()); }

  Rect DisplayBounds(int i) override { return displayAt(monitors(), i); }

  Status Grab(const Rect& r, Frame& out) override { return grab(r, out, false); }
  Status GrabShared(const Rect& r, Frame& out) override { return grab(r, out, true); }

  // The frames of the last tick are gone: what was retired since goes now,
  // and so do the images of places no display was grabbed at.
  void BeginTick() override {
    freeRetired();
    for (auto it = images_.begin(); it != images_.end();) {
      if (it->second.used) {
        it->second.used = false;
        ++it;
      } else {
        retired_.push_back(it->second);
        it = images_.erase(it);
      }
    }
  }

  bool usesShm() const { return shm_; }

 private:
  std::vector<Rect> monitors() {
    if (auto m = randrMonitors(dpy_); !m.empty()) return m;
    if (auto m = xineramaMonitors(dpy_); !m.empty()) return m;
    return rootMonitor(dpy_);
  }

  Status grab(const Rect& r, Frame& out, bool share) {
    const auto root = rootMonitor(dpy_);
    if (r.width <= 0 || r.height <= 0 || root.empty() || r.x < 0 || r.y < 0 ||
        r.x + r.width > root[0].width || r.y + r.height > root[0].height) {
      return fail(offScreen(r));
    }
    if (shm_) {
      if (ShmImage* shm = prepareShm(r)) return grabShm(r, *shm, out, share);
    }
    return grabPlain(r, out);
  }

  // A shared image and its segment.
  struct ShmImage {
    XImage* img = nullptr;
    XShmSegmentInfo info{};
    bool used = false;  // grabbed since the last BeginTick
  };

  // The shared image for the rectangle's position, of exactly its size, kept
  // from grab to grab: each display keeps its own, so the frames of one tick
  // stay valid side by side and no tick allocates or faults in new pages.
  // An image given up within a tick is retired, not freed: a frame of this
  // tick may still point into it. Null (and shared memory off for good) when
  // the server cannot attach it, as on a display of another machine.
  ShmImage* prepareShm(const Rect& r) {
    const auto key = std::make_pair(r.x, r.y);
    if (auto it = images_.find(key); it != images_.end()) {
      if (it->second.img->width == r.width && it->second.img->height == r.height) {
        it->second.used = true;
        return &it->second;
      }
      retired_.push_back(it->second);
      images_.erase(it);
    }
    // Made in its final place: the image keeps a pointer to its segment info.
    ShmImage& shm = images_[key];
    shm.used = true;
    ::Screen* s = DefaultScreenOfDisplay(dpy_);
    shm.info.shmid = -1;
    shm.img = XShmCreateImage(dpy_, DefaultVisualOfScreen(s), DefaultDepthOfScreen(s), ZPixmap, nullptr, &shm.info,
                              r.width, r.height);
    if (shm.img) {
      shm.info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(shm.img->bytes_per_line) * r.height, IPC_CREAT | 0600);
      if (shm.info.shmid >= 0) {
        shm.info.shmaddr = shm.img->data = static_cast<char*>(shmat(shm.info.shmid, nullptr, 0));
        if (shm.info.shmaddr == reinterpret_cast<char*>(-1)) shm.info.shmaddr = shm.img->data = nullptr;
      }
    }
    bool attached = false;
    if (shm.img && shm.info.shmaddr) {
      shm.info.readOnly = False;
      ErrorTrap trap(dpy_);
      attached = XShmAttach(dpy_, &shm.info) && trap.sync() == 0;
    }
    // Marked for removal at once, so that it goes away with the process.
    if (shm.info.shmid >= 0) shmctl(shm.info.shmid, IPC_RMID, nullptr);
    if (!attached) {
      if (shm.info.shmaddr) shmdt(shm.info.shmaddr);
      if (shm.img) {
        shm.img->data = nullptr;
        XDestroyImage(shm.img);
      }
      images_.erase(key);
      retireAll();
      shm_ = false;
      return nullptr;
    }
    return &shm;
  }

  // The segment info moves with the record: attached images are detached by
  // their id, and the XImage keeps no use for the old address.
  void dropShm(ShmImage& shm) {
    {
      ErrorTrap trap(dpy_);
      XShmDetach(dpy_, &shm.info);
      trap.sync();
    }
    shmdt(shm.info.shmaddr);
    shm.img->data = nullptr;
    XDestroyImage(shm.img);
    shm = {};
  }

  void retireAll() {
    for (auto& [key, shm] : images_) retired_.push_back(shm);
    images_.clear();
  }

  void freeRetired() {
    for (ShmImage& shm : retired_) dropShm(shm);
    retired_.clear();
  }

  Status grabShm(const Rect& r, ShmImage& shm, Frame& out, bool share) {
    int code = 0;
    {
      ErrorTrap trap(dpy_);
      if (!XShmGetImage(dpy_, DefaultRootWindow(dpy_), shm.img, r.x, r.y, AllPlanes)) code = -1;
      if (const int c = trap.sync()) code = c;
    }
    if (code) return grabError(code);
    if (share && isBgrx(shm.img) && std::endian::native == std::endian::little) {
      out.width = r.width;
      out.height = r.height;
      out.order = PixelOrder::BGRA;
      out.rgba.clear();
      out.shared = reinterpret_cast<const uint8_t*>(shm.img->data);
      out.sharedStride = static_cast<size_t>(shm.img->bytes_per_line);
      return {};
    }
    toRgba(shm.img, r.width, r.height, out);
    return {};
  }

  Status grabPlain(const Rect& r, Frame& out) {
    XImage* img = nullptr;
    int code = 0;
    {
      ErrorTrap trap(dpy_);
      img = XGetImage(dpy_, DefaultRootWindow(dpy_), r.x, r.y, static_cast<unsigned>(r.width),
                      static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
      code = trap.sync();
    }
    if (!img) return grabError(code ? code : -1);
    toRgba(img, r.width, r.height, out);
    XDestroyImage(img);
    return {};
  }

  Status grabError(int code) {
    return fail("bildschirm lesen: " + (code > 0 ? errorText(dpy_, code) : std::string("kein bild")),
                ErrorKind::Io);
  }

  Display* dpy_;
  bool shm_ = false;
  std::map<std::pair<int, int>, ShmImage> images_;
  std::vector<ShmImage> retired_;  // given up this tick, freed at the next
};

}  // namespace

// [SECTION] Construction

Result<std::unique_ptr<Screen>> newScreen(bool useShm) {
  InitThreads();
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    const char* name = XDisplayName(nullptr);
    return fail(fmt::format("x-display {} nicht erreichbar", Quote(name ? name : "")), ErrorKind::Io);
  }
  return std::make_unique<X11Screen>(dpy, useShm);
}

bool grabsWithShm(const Screen& s) {
  const auto* x = dynamic_cast<const X11Screen*>(&s);
  return x && x->usesShm();
}

}  // namespace kestrune::platform::x11

namespace kestrune::platform {

Result<std::unique_ptr<Screen>> NewScreen() { return x11::newScreen(true); }

}  // namespace kestrune::platform
