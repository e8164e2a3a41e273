// Pieces of the X11 backend that its files share, and the seams the tests
// and the benchmark use to reach a particular path (XGetImage, Xinerama).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/desktop.h"
#include "platform/screen.h"

// Every X header of the backend, here, so that Xlib's macro Status (int) can
// go before our own Status is used again.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/scrnsaver.h>
#include <X11/keysym.h>
#undef Status

namespace kestrune::platform::x11 {

// Catches the X errors of one display while it lives, instead of letting
// Xlib's default handler end the process (a window that vanished, a refused
// grab, a rectangle off the screen). Errors of other displays go on to the
// handler that was installed before. One trap at a time per process.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Waits until the server has handled every request sent so far and returns
  // the code of the first error since the trap was set (0 for none).
  int sync();
  int code() const;

 private:
  Display* dpy_;
};

// Whether the connection is a window's that may be lost on its own (see
// platform/window.h): its loss must not end the program.
bool MayBeLostAlone(Display* dpy);

// "BadAccess (attempt to access private resource denied)"
std::string errorText(Display* dpy, int code);

// The monitors as XRandR reports them, in its order (empty when RandR 1.5 is
// missing), as Xinerama reports them (empty when inactive), and the root
// window as one display.
std::vector<Rect> randrMonitors(Display* dpy);
std::vector<Rect> xineramaMonitors(Display* dpy);
std::vector<Rect> rootMonitor(Display* dpy);

// A screen on its own connection; useShm false keeps it on XGetImage.
Result<std::unique_ptr<Screen>> newScreen(bool useShm);
// Whether a screen of this backend grabs through MIT-SHM right now.
bool grabsWithShm(const Screen& s);

// The executable name of a local process: the base name of /proc/PID/exe, or
// /proc/PID/comm when the executable is one of Wine's loaders. Empty when
// neither can be read.
std::string processName(pid_t pid);

}  // namespace kestrune::platform::x11
