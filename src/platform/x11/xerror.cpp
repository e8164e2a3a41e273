
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "platform/desktop.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform {

void InitThreads() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    // GDK would otherwise open the GL driver (tens of MB of software
    // renderer) for a tray icon that never draws with it. A value the user
    // set is kept.
    ::setenv("GDK_GL", "disable", 0);
  });
}

}  // namespace kestrune::platform

namespace kestrune::platform::x11 {

namespace {

std::mutex trapMu;
std::atomic<Display*> trapDpy{nullptr};
std::atomic<int> trapCode{0};
std::atomic<XErrorHandler> previous{nullptr};

int onError(Display* d, XErrorEvent* e) {
  if (d == trapDpy.load()) {
    int none = 0;
    trapCode.compare_exchange_strong(none, e->error_code);
    return 0;
  }
  XErrorHandler prev = previous.load();
  if (prev && prev != onError) return prev(d, e);
  return 0;
}

}  // namespace

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy) {
  trapMu.lock();
  trapDpy = dpy_;
  // The toolkit's window thread sets and restores a handler of its own
  // around some calls; when that restore put ours back, what we replace is
  // ours, and the handler to hand on stays the one saved before.
  const XErrorHandler was = XSetErrorHandler(onError);
  if (was != onError) previous = was;
  XSync(dpy_, False);  // an error of an earlier request is not this trap's
  trapCode = 0;
}

ErrorTrap::~ErrorTrap() {
  XSync(dpy_, False);
  XSetErrorHandler(previous.load());
  trapDpy = nullptr;
  trapMu.unlock();
}

int ErrorTrap::sync() {
  XSync(dpy_, False);
  return trapCode;
}

int ErrorTrap::code() const { return trapCode; }

std::string errorText(Display* dpy, int code) {
  char buf[128] = {};
  XGetErrorText(dpy, code, buf, sizeof buf);
  return buf[0] ? std::string(buf) : fmt::format("X-Fehler {}", code);
}

}  // namespace kestrune::platform::x11
