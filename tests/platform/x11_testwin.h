// Windows of the tests' own on the virtual display, and small helpers to
// drive the desktop with xdotool.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <fmt/format.h>

#include "support/poll.h"
#include "support/shell.h"

namespace kestrune::platform::testing {

#define KESTRUNE_NEED_DISPLAY()                                            \
  do {                                                                     \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X display for this test"; \
  } while (0)

// The local window system answers at once: five seconds is plenty.
inline bool eventually(const std::function<bool()>& cond) {
  return kestrune::testing::eventually(cond, std::chrono::seconds(5), std::chrono::milliseconds(20));
}

// The exit status of a shell command.
inline int sh(const std::string& cmd) { return kestrune::testing::run(cmd).status; }

// A window on its own connection. Managed windows get a frame and focus from
// the window manager; override-redirect ones sit exactly where they are put.
class TestWindow {
 public:
  TestWindow(int x, int y, int w, int h, uint32_t rgb, bool overrideRedirect) {
    dpy_ = XOpenDisplay(nullptr);
    XSetWindowAttributes a{};
    a.background_pixel = rgb;  // TrueColor 24-bit: the pixel is 0xRRGGBB
    a.override_redirect = overrideRedirect;
    a.event_mask = KeyPressMask | StructureNotifyMask;
    win_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w),
                         static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
                         CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
  }
  ~TestWindow() {
    XDestroyWindow(dpy_, win_);
    XCloseDisplay(dpy_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  // A coloured child rectangle, for patterns.
  void addPatch(int x, int y, int w, int h, uint32_t rgb) {
    Window c = XCreateSimpleWindow(dpy_, win_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), 0, 0, rgb);
    XMapWindow(dpy_, c);
  }

  void setUtf8Name(const std::string& s) {
    setProp("_NET_WM_NAME", XInternAtom(dpy_, "UTF8_STRING", False), 8, s.data(), s.size());
  }
  // WM_NAME as type STRING, whose bytes are Latin-1.
  void setLatin1Name(const std::string& bytes) { setProp("WM_NAME", XA_STRING, 8, bytes.data(), bytes.size()); }
  // WM_NAME as COMPOUND_TEXT, as older toolkits set it.
  void setCompoundName(const std::string& utf8) {
    char* list[] = {const_cast<char*>(utf8.c_str())};
    XTextProperty tp{};
    Xutf8TextListToTextProperty(dpy_, list, 1, XCompoundTextStyle, &tp);
    XSetWMName(dpy_, win_, &tp);
    XFree(tp.value);
    XSync(dpy_, False);
  }
  void setPid(long pid) { setProp("_NET_WM_PID", XA_CARDINAL, 32, &pid, 1); }
  void setClientMachine(const std::string& host) {
    setProp("WM_CLIENT_MACHINE", XA_STRING, 8, host.data(), host.size());
  }

  // Maps the window and waits until the server has shown it.
  void show() {
    XMapRaised(dpy_, win_);
    XSync(dpy_, False);
    XEvent ev;
    while (!XCheckTypedWindowEvent(dpy_, win_, MapNotify, &ev)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      XSync(dpy_, False);
    }
  }

  // Asks the window manager to give it the focus, and waits until it has.
  bool activate() {
    return eventually([&] { return sh(fmt::format("xdotool windowactivate --sync {} 2>/dev/null", win_)) == 0; });
  }

  // True once a key press with the keysym has reached this window.
  bool gotKeyPress(KeySym sym) {
    return eventually([&] {
      XEvent ev;
      while (XCheckTypedWindowEvent(dpy_, win_, KeyPress, &ev)) {
        if (XLookupKeysym(&ev.xkey, 0) == sym) return true;
      }
      return false;
    });
  }
  void dropEvents() { XSync(dpy_, True); }

  Window id() const { return win_; }

 private:
  void setProp(const char* name, Atom type, int format, const void* data, size_t n) {
    XChangeProperty(dpy_, win_, XInternAtom(dpy_, name, False), type, format, PropModeReplace,
                    static_cast<const unsigned char*>(data), static_cast<int>(n));
    XSync(dpy_, False);
  }

  Display* dpy_ = nullptr;
  Window win_ = 0;
};

}  // namespace kestrune::platform::testing
