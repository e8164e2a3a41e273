// The main window's entry points. The window itself comes later; for now
// these are the seam that the tray menu and the pause listener call, and
// they open nothing.
#pragma once

namespace kestrune::ui {

enum class View : int {
  Gallery = 0,
  Statistics = 1,
  Settings = 2,
  Logs = 3,
  Cleanup = 4,
};

// Raises the open main window on the view, or opens it; returns at once.
void OpenMainWindow(View view);

// Asks an open main window to draw itself again; no-op without one.
void Invalidate();

}  // namespace kestrune::ui
