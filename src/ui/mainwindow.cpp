#include "ui/mainwindow.h"

namespace kestrune::ui {

// No window exists yet: both calls have nothing to act on.
void OpenMainWindow(View) {}

void Invalidate() {}

}  // namespace kestrune::ui
