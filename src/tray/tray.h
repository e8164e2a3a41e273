// The tray icon and its menu: the status line, the four views, pause, ZIP
// export and quit. Owns the threads it starts once the icon is ready.
#pragma once

#include <mutex>
#include <thread>

#include "capture/capture.h"
#include "tray/menu.h"

namespace kestrune::traymenu {

// The menu and what it starts once the icon exists: the hotkey listener, the
// capture loop and the menu's dispatcher, each on a thread of its own.
class Tray {
 public:
  // Whom the capture loop tells of stored shots and changed settings.
  explicit Tray(capture::Listeners listeners);
  ~Tray() { Stop(); }
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // The tray service's ready callback: icon, menu, then the threads.
  void OnReady();
  // Quitting, once the tray's loop is over: the capture loop's quit, the
  // dispatcher closed, the hotkey listener stopped; returns when all three
  // have been joined. Nothing starts after it.
  void Stop();

 private:
  capture::Listeners listeners_;
  Dispatcher dispatcher_;
  std::mutex mu_;  // guards stopped_ and the threads
  bool stopped_ = false;
  std::jthread hotkey_, capture_, dispatch_;
};

// "ZIP exportieren": an export of everything into the configured output
// directory. Its progress shows in the menu and the tooltip; its end, a
// refusal (one already runs) or a failure to start as a notice.
void StartExport();
// The pause listener: pause item title, icon and tooltip.
void ShowPaused(bool paused);
// The tray service's word that the display is gone: one line in the log
// before the program ends.
void OnDisplayLost();
// "Beenden": one quit request for the capture loop, then the tray's quit.
// Also the answer to a system request to end (signals, log-off).
void Quit();

}  // namespace kestrune::traymenu
