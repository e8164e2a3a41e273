// The foreground window and the user's idle time. The hotkey and the
// one-instance guard have headers of their own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kestrune::platform {

struct WindowInfo {
  std::string title;    // UTF-8; empty when there is no foreground window
  std::string process;  // executable file name with extension; empty when unknown
  bool own = false;     // the window belongs to this process
  int64_t pid = 0;      // the owning process; 0 when unknown
  // The name the program gives the window for assistive technology, when
  // asked for (Desktop::AccessibleTitle); empty otherwise.
  std::string accessibleTitle = {};
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual WindowInfo ActiveWindowInfo() = 0;
  // Milliseconds since the last keyboard or mouse input.
  virtual uint32_t IdleMs() = 0;
  // The name the window's program gives it for assistive technology (on
  // X11 through the accessibility bus), which may say more than its title;
  // empty when there is none to be had. Slower than ActiveWindowInfo: ask
  // only for windows that need it.
  virtual std::string AccessibleTitle(const WindowInfo&) { return {}; }
};

// Makes the window system's client library safe for several threads (Xlib:
// XInitThreads). Call it first thing in main, before GTK, GLFW or any other
// user of Xlib; the backend's own entry points call it too. On X11 it also
// keeps GTK (the tray) from loading OpenGL at start: the main window loads
// its own when it opens. No-op on Windows.
void InitThreads();

// The backend of this build; a desktop that knows nothing when none is reachable.
std::unique_ptr<Desktop> NewDesktop();

// The executable file name of this process, as ActiveWindowInfo would name
// it when one of its windows is in front.
std::string OwnProcessName();

}  // namespace kestrune::platform
