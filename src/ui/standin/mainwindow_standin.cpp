// The main window's entry points in a build without the window: the tray's
// window items open nothing.
#include "ui/mainwindow.h"

namespace kestrune::ui {

void OpenMainWindow(View) {}

void Invalidate() {}

}  // namespace kestrune::ui
