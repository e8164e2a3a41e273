// The main window: opened from the tray on a view, at most one at a time, on
// a thread of its own; closing it ends nothing else.
#pragma once

namespace kestrune::ui {

enum class View : int {
  Gallery = 0,
  Statistics = 1,
  Settings = 2,
  Logs = 3,
  Cleanup = 4,
  Privacy = 5,  // "Datenschutz": exclusions and the storage limit
};

// Raises the open main window on the view, or opens it; returns at once.
void OpenMainWindow(View view);

// Asks an open main window to draw itself again; no-op without one.
void Invalidate();

// Asks an open window to close, as its close button does.
void CloseMainWindow();

// Whether a window is open (or being built).
bool MainWindowOpen();

}  // namespace kestrune::ui
