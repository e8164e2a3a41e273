// Start-up errors in a GTK message dialog (GTK is linked here, with the tray).
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/notice.h"

namespace kestrune::platform {

namespace {

bool desktopThere() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

}  // namespace

void ShowStartError(std::string_view text) {
  if (isatty(STDERR_FILENO) || !desktopThere()) return;
  if (!gtk_init_check(nullptr, nullptr)) return;
  std::string shown(text);
  while (!shown.empty() && shown.back() == '\n') shown.pop_back();
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", shown.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), "Kestrune");
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  // The window goes from the screen before the process ends.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace kestrune::platform
