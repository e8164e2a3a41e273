// The foreground window, the user's idle time, the global hotkey, and the
// one-instance guard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/chan.h"

namespace kestrune::platform {

struct WindowInfo {
  std::string title;    // UTF-8; empty when there is no foreground window
  std::string process;  // executable file name with extension; empty when unknown
};

class Desktop {
 public:
  virtual ~Desktop() = default;
  virtual WindowInfo ActiveWindowInfo() = 0;
  // Milliseconds since the last keyboard or mouse input.
  virtual uint32_t IdleMs() = 0;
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

using LogFn = std::function<void(const std::string&)>;

// Listens for Ctrl+Shift+R on a thread of its own and puts a signal on out
// for each press without waiting (a press is dropped while one is pending).
// When the hotkey cannot be registered it logs
// "Hotkey Ctrl+Shift+R konnte nicht registriert werden" and the thread ends.
void StartHotkeyListener(Chan<Signal>& out, LogFn log);

// True when this process may run: the first instance of the logon session,
// or a guard that cannot be set up. The guard lives until the process ends.
bool AcquireSingleInstance();

}  // namespace kestrune::platform
