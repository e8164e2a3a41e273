// The main window as the desktop sees it: a window that another program may
// destroy, on a connection that may be lost on its own (its client killed).
// Either only closes the window; the recorder goes on.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrune::platform {

// Watches one window of the toolkit, given by its native handles (X11: the
// toolkit's Display and the Window; Win32: no connection and the HWND). Made
// and used on the window's thread, and kept until the toolkit has closed its
// connection: a loss noticed while it closes is expected too.
class WindowWatch {
 public:
  WindowWatch(void* connection, uintptr_t window);
  ~WindowWatch();
  WindowWatch(const WindowWatch&) = delete;
  WindowWatch& operator=(const WindowWatch&) = delete;

  // True once the window was destroyed from outside or its connection lost;
  // the toolkit must then be asked nothing more about the window.
  bool Gone();
  // Runs f with the errors of the window's connection kept from the
  // process-wide handler: closing a window that is no longer there. f must
  // leave the connection open.
  void Quietly(const std::function<void()>& f);

 private:
  void* connection_;
  uintptr_t window_;
};

}  // namespace kestrune::platform
