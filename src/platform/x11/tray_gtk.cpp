// The tray service on Linux: an ayatana AppIndicator on GTK 3's main loop.
// The indicator speaks StatusNotifierItem when the desktop has a watcher and
// falls back to an XEmbed icon (GtkStatusIcon) otherwise; we hook that
// fallback to give the XEmbed icon the tooltip and a menu on either click.
//
// Every GTK call runs on the thread inside Run (the shared half in
// ../tray.cpp posts each change here).
//
// Index of this file:
//   [SECTION] Tooltip, menu and the fallback icon
//   [SECTION] Icon files and the connection to X
//   [SECTION] Quit signals
//   [SECTION] The backend interface
#include "platform/x11/xlib.h"  // first: it puts Xlib's Status macro away
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>
#undef Status  // Xlib's macro would hide our Status type

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tray_backend.h"

// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed icon that the
// indicator itself falls back to.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kestrune::platform::tray {

namespace {

std::mutex mu;  // guards iconDir
std::string iconDir;

// Main thread only.
AppIndicator* indicator = nullptr;
GtkWidget* menu = nullptr;
std::vector<GtkWidget*> widgets;  // by item id; null for separators until added
GtkStatusIcon* statusIcon = nullptr;
GtkStatusIcon* (*originalFallback)(AppIndicator*) = nullptr;

// [SECTION] Tooltip, menu and the fallback icon

void applyTooltip() {
  std::string t = ShownTooltip();
  // The indicator has no tooltip of its own; hosts show its title instead.
  if (indicator) app_indicator_set_title(indicator, t.c_str());
  if (statusIcon) gtk_status_icon_set_tooltip_text(statusIcon, t.c_str());
}

void popupMenu() {
  if (menu) gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
}

GtkStatusIcon* fallbackHook(AppIndicator* ind) {
  GtkStatusIcon* icon = originalFallback(ind);
  statusIcon = icon;
  if (icon) {
    // Left and right click both open the menu, the way the indicator's menu does.
    g_signal_connect(icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer) { popupMenu(); }), nullptr);
    Guarded("tray: tooltip", applyTooltip);
  }
  return icon;
}

void hookFallback() {
  auto* cls = static_cast<AppIndicatorClass*>(g_type_class_ref(APP_INDICATOR_TYPE));
  if (cls->fallback != fallbackHook) {
    originalFallback = cls->fallback;
    cls->fallback = fallbackHook;
  }
  auto* unfallback = cls->unfallback;
  static decltype(unfallback) originalUnfallback = unfallback;
  cls->unfallback = [](AppIndicator* ind, GtkStatusIcon* icon) {
    if (icon == statusIcon) statusIcon = nullptr;
    originalUnfallback(ind, icon);
  };
}

// [SECTION] Icon files and the connection to X

void removeIconDir() {
  std::string dir;
  {
    std::lock_guard lk(mu);
    dir = std::exchange(iconDir, std::string());
  }
  if (dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The X server went away (display closed, session over). Xlib expects this
// handler not to return; end the process cleanly instead of crashing, with
// a word in the log and without leaving the icon folder behind.
int onIoError(Display* dpy) {
  // A window's own connection, killed from outside: Xlib goes on to that
  // connection's exit handler, which closes only the window.
  if (x11::MayBeLostAlone(dpy)) return 0;
  static std::once_flag once;
  std::call_once(once, [] {
    Guarded("tray: display lost", DisplayLost);
    Guarded("tray: exit", RunExit);
    Guarded("tray: icon folder", removeIconDir);
    _exit(0);
  });
  for (;;) pause();  // another thread is already ending the process
}

// One folder per user for the icon files, so that a killed run leaves no
// folder behind that the next one would not reuse. In the runtime directory
// where there is one; in /tmp only a private folder of our own will do.
std::string makeIconDir() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    dir = std::string(runtime) + "/kestrune-tray";
  } else {
    dir = "/tmp/kestrune-tray-" + std::to_string(getuid());
  }
  if (mkdir(dir.c_str(), 0700) == 0) return dir;
  struct stat st {};
  if (errno == EEXIST && lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 077) == 0) {
    return dir;
  }
  gchar* tmp = g_dir_make_tmp("kestrune-tray-XXXXXX", nullptr);
  if (!tmp) return "";
  dir = tmp;
  g_free(tmp);
  return dir;
}

// [SECTION] Quit signals

// A quit request whose answer failed still ends the loop.
gboolean onSignal(gpointer) {
  if (!Guarded("tray: quit request", QuitRequested)) Guarded("tray: quit", Quit);
  return G_SOURCE_CONTINUE;
}

std::string writeIconFile(const Icon& icon) {
  std::string dir;
  {
    std::lock_guard lk(mu);
    dir = iconDir;
  }
  if (dir.empty()) return "";
  // Written afresh each run: the folder may hold an older artwork.
  std::string path = dir + "/" + std::string(icon.name) + ".png";
  std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "";
  const uint8_t* p = icon.png.data();
  size_t left = icon.png.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= size_t(n);
  }
  ok = close(fd) == 0 && ok && rename(tmp.c_str(), path.c_str()) == 0;
  return ok ? path : "";
}

sigset_t quitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void DeferQuitRequests() {
  sigset_t set = quitSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

// [SECTION] The backend interface

namespace backend {

// Runs f on the main loop, in posting order.
void Post(std::function<void()> f) {
  auto* heap = new std::function<void()>(std::move(f));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        Guarded("tray", *static_cast<std::function<void()>*>(p));
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

bool OnLoopThread() { return g_main_context_is_owner(g_main_context_default()); }

void ItemChanged(int id) {
  if (size_t(id) >= widgets.size() || !widgets[size_t(id)]) return;
  const ItemState st = ItemAt(id);
  if (st.separator) return;
  gtk_menu_item_set_label(GTK_MENU_ITEM(widgets[size_t(id)]), st.title.c_str());
  gtk_widget_set_sensitive(widgets[size_t(id)], !st.disabled);
}

void ItemAdded(int id) {
  const ItemState st = ItemAt(id);
  GtkWidget* w = nullptr;
  if (st.separator) {
    w = gtk_separator_menu_item_new();
  } else {
    w = gtk_menu_item_new_with_label(st.title.c_str());
    g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                       Guarded("tray: menu", [p] { static_cast<Item*>(p)->Click(); });
                     }),
                     st.item);
  }
  if (widgets.size() <= size_t(id)) widgets.resize(size_t(id) + 1, nullptr);
  widgets[size_t(id)] = w;
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  gtk_widget_show(w);
  ItemChanged(id);
}

void TooltipChanged() { applyTooltip(); }

void IconChanged(const Icon& icon) {
  const std::string path = writeIconFile(icon);
  const std::string name(icon.name);
  if (indicator) app_indicator_set_icon_full(indicator, name.c_str(), "Kestrune");
  if (statusIcon && !path.empty()) gtk_status_icon_set_from_file(statusIcon, path.c_str());
}

// Asked without waiting for an answer: a desktop without a notification
// service just shows nothing, and the loop never waits for the bus.
void ShowNotice(const std::string& title, const std::string& text) {
  GError* err = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (bus == nullptr) {
    g_clear_error(&err);
    return;
  }
  GVariantBuilder actions, hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", "Kestrune", 0u, "kestrune", title.c_str(), text.c_str(),
                                       &actions, &hints, -1),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  g_object_unref(bus);
}

void HideIcon() {
  if (indicator) app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
  if (statusIcon) gtk_status_icon_set_visible(statusIcon, FALSE);
  // Let the host see the icon go before the process ends.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void EndLoop() { gtk_main_quit(); }

Status Run() {
  // Xlib is shared between GTK and the program's own X threads.
  XInitThreads();
  // The program set its locale at start; GTK's own switch would give
  // printf a decimal comma on a German desktop.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) return fail("tray: keine Verbindung zum Display");
  XSetIOErrorHandler(onIoError);

  const std::string dir = makeIconDir();
  {
    std::lock_guard lk(mu);
    iconDir = dir;
  }

  hookFallback();
  menu = gtk_menu_new();
  indicator = app_indicator_new("kestrune", "kestrune", APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!dir.empty()) {
    // The indicator's XEmbed fallback looks for its theme path in GTK's
    // search path and reads past the end of that list when it is missing:
    // put it there first.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), dir.c_str());
    app_indicator_set_icon_theme_path(indicator, dir.c_str());
  }
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  applyTooltip();
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);

  g_unix_signal_add(SIGTERM, onSignal, nullptr);
  g_unix_signal_add(SIGINT, onSignal, nullptr);
  g_unix_signal_add(SIGHUP, onSignal, nullptr);
  // Requests held since start-up arrive now, on this thread only.
  sigset_t quitSignals = quitSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &quitSignals, nullptr);

  // Once the loop runs, the icon exists: the ready callback starts then.
  Post(LoopStarting);
  gtk_main();

  LoopEnded();
  removeIconDir();
  return {};
}

}  // namespace backend

}  // namespace kestrune::platform::tray
