// The main window's connection is the toolkit's own. Killing the window's
// client (xkill) ends that connection only: Xlib calls the process-wide I/O
// error handler (the tray's, which ends the program for its own connection)
// and then this connection's exit handler, which here only notes the loss
// and returns, so that the toolkit's calls return and the window can close.
#include <atomic>
#include <mutex>
#include <set>

#include "platform/window.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform {

namespace x11 {

namespace {

std::mutex mu;  // guards both sets
std::set<Display*> alone;  // connections that may be lost on their own
std::set<Display*> lost;

void onLost(Display* dpy, void*) {
  std::lock_guard lk(mu);
  lost.insert(dpy);
}

}  // namespace

bool MayBeLostAlone(Display* dpy) {
  std::lock_guard lk(mu);
  return alone.contains(dpy);
}

}  // namespace x11

WindowWatch::WindowWatch(void* connection, uintptr_t window) : connection_(connection), window_(window) {
  auto* dpy = static_cast<Display*>(connection_);
  {
    std::lock_guard lk(x11::mu);
    x11::alone.insert(dpy);
    x11::lost.erase(dpy);
  }
  XSetIOErrorExitHandler(dpy, x11::onLost, nullptr);
}

// The connection is closed by now: its address may come back for another.
WindowWatch::~WindowWatch() {
  auto* dpy = static_cast<Display*>(connection_);
  std::lock_guard lk(x11::mu);
  x11::alone.erase(dpy);
  x11::lost.erase(dpy);
}

bool WindowWatch::Gone() {
  auto* dpy = static_cast<Display*>(connection_);
  {
    std::lock_guard lk(x11::mu);
    if (x11::lost.contains(dpy)) return true;
  }
  // Destroyed by another client (xdotool windowclose, a crashing window
  // manager): the toolkit would go on asking for the size of a window that
  // is not there.
  XWindowAttributes a{};
  x11::ErrorTrap trap(dpy);
  const bool exists = XGetWindowAttributes(dpy, static_cast<Window>(window_), &a) != 0;
  const bool failed = trap.sync() != 0;
  std::lock_guard lk(x11::mu);
  return !exists || failed || x11::lost.contains(dpy);
}

void WindowWatch::Quietly(const std::function<void()>& f) {
  x11::ErrorTrap trap(static_cast<Display*>(connection_));
  f();
}

}  // namespace kestrune::platform
