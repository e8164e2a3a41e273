// The main window: opened from the tray on a view, at most one at a time, on
// a thread of its own (joined when the next one starts or at quit); closing
// it ends nothing else.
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

// Quitting: closes the window (also one still being built), waits for its
// thread and the clean-ups its saves started; no window opens after this.
void EndMainWindow();

// Whether a window is open (or being built).
bool MainWindowOpen();

}  // namespace kestrune::ui
