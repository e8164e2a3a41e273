// The tray icon and its menu: the status line, the four views, pause, ZIP
// export and quit. Owns the start of the worker threads.
#pragma once

#include "capture/capture.h"

namespace kestrune::traymenu {

// Whom the capture loop tells of stored shots and changed settings; set
// before OnReady.
void SetCaptureListeners(capture::Listeners listeners);

// The tray service's ready callback: icon, menu, then the hotkey listener,
// the capture runner and the menu dispatcher.
void OnReady();
// The tray service's exit callback: closes the database.
void OnExit();
// The pause listener: pause item title, icon and tooltip.
void ShowPaused(bool paused);
// The tray service's word that the display is gone: one line in the log
// before the program ends.
void OnDisplayLost();
// "Beenden": one quit request for the capture loop, then the tray's quit.
// Also the answer to a system request to end (signals, log-off).
void Quit();

}  // namespace kestrune::traymenu
