// The tray service on Linux: an ayatana AppIndicator on GTK 3's main loop.
// The indicator speaks StatusNotifierItem when the desktop has a watcher and
// falls back to an XEmbed icon (GtkStatusIcon) otherwise; we hook that
// fallback to give the XEmbed icon the tooltip and a menu on either click.
//
// Every GTK call runs on the thread inside Run. Other threads change the
// records below under mu and post a closure to the main loop.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <signal.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>
#undef Status  // Xlib's macro would hide our Status type

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tray.h"

// GtkStatusIcon is deprecated in GTK 3 but is the XEmbed icon that the
// indicator itself falls back to.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace kestrune::platform::tray {

namespace {

struct ItemRec {
  std::unique_ptr<Item> item;
  bool separator = false;
  std::string title;
  bool disabled = false;
  GtkWidget* widget = nullptr;  // main thread only
};

std::mutex mu;  // guards the records; never held while calling GTK or out
std::vector<ItemRec> items;
std::string tooltip;
std::string title = "Kestrune";
std::string iconName;
std::string iconDir;
Callbacks callbacks;
bool looping = false;  // Run's main loop is running
bool quitting = false;
bool quitDone = false;
std::condition_variable quitCv;

std::once_flag exitOnce;

// Main thread only.
AppIndicator* indicator = nullptr;
GtkWidget* menu = nullptr;
GtkStatusIcon* statusIcon = nullptr;
GtkStatusIcon* (*originalFallback)(AppIndicator*) = nullptr;

void runExit() {
  std::call_once(exitOnce, [] {
    std::function<void()> cb;
    {
      std::lock_guard lk(mu);
      cb = callbacks.onExit;
    }
    if (cb) cb();
  });
}

// Runs f on the main loop, in posting order.
void post(std::function<void()> f) {
  auto* heap = new std::function<void()>(std::move(f));
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string shownTitle() {
  std::lock_guard lk(mu);
  return tooltip.empty() ? title : tooltip;
}

void applyTooltip() {
  std::string t = shownTitle();
  // The indicator has no tooltip of its own; hosts show its title instead.
  if (indicator) app_indicator_set_title(indicator, t.c_str());
  if (statusIcon) gtk_status_icon_set_tooltip_text(statusIcon, t.c_str());
}

void applyItem(int id) {
  std::string t;
  bool disabled = false;
  GtkWidget* w = nullptr;
  {
    std::lock_guard lk(mu);
    const ItemRec& r = items[size_t(id)];
    t = r.title;
    disabled = r.disabled;
    w = r.widget;
  }
  if (!w) return;
  gtk_menu_item_set_label(GTK_MENU_ITEM(w), t.c_str());
  gtk_widget_set_sensitive(w, !disabled);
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
    applyTooltip();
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

// On the main thread: hide the icon, run the exit callback, end the loop.
void doQuit() {
  if (indicator) app_indicator_set_status(indicator, APP_INDICATOR_STATUS_PASSIVE);
  if (statusIcon) gtk_status_icon_set_visible(statusIcon, FALSE);
  // Let the host see the icon go before the process ends.
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  runExit();
  gtk_main_quit();
  {
    std::lock_guard lk(mu);
    quitDone = true;
  }
  quitCv.notify_all();
}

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
int onIoError(Display*) {
  static std::once_flag once;
  std::call_once(once, [] {
    std::function<void()> lost;
    {
      std::lock_guard lk(mu);
      lost = callbacks.onDisplayLost;
    }
    if (lost) lost();
    runExit();
    removeIconDir();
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

gboolean onSignal(gpointer) {
  std::function<void()> cb;
  {
    std::lock_guard lk(mu);
    cb = callbacks.onQuitRequest;
  }
  if (cb) {
    cb();
  } else {
    doQuit();
  }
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

void Item::SetTitle(std::string t) {
  {
    std::lock_guard lk(mu);
    items[size_t(id_)].title = std::move(t);
  }
  int id = id_;
  post([id] { applyItem(id); });
}

void Item::SetDisabled(bool d) {
  {
    std::lock_guard lk(mu);
    items[size_t(id_)].disabled = d;
  }
  int id = id_;
  post([id] { applyItem(id); });
}

std::string Item::Title() const {
  std::lock_guard lk(mu);
  return items[size_t(id_)].title;
}

bool Item::Disabled() const {
  std::lock_guard lk(mu);
  return items[size_t(id_)].disabled;
}

Status Run(Callbacks cbs) {
  {
    std::lock_guard lk(mu);
    callbacks = std::move(cbs);
  }
  // Xlib is shared between GTK and the program's own X threads.
  XInitThreads();
  // The program set its locale at start; GTK's own switch would give
  // printf a decimal comma on a German desktop.
  gtk_disable_setlocale();
  if (!gtk_init_check(nullptr, nullptr)) {
    runExit();
    return fail("tray: keine Verbindung zum Display");
  }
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

  bool quitEarly = false;
  std::function<void()> ready;
  {
    std::lock_guard lk(mu);
    looping = true;
    quitEarly = quitting;
    ready = callbacks.onReady;
  }
  if (quitEarly) {
    post(doQuit);
  } else if (ready) {
    // Once the loop runs, the icon exists: start the ready callback then.
    post([ready] { std::thread(ready).detach(); });
  }
  gtk_main();

  {
    std::lock_guard lk(mu);
    looping = false;
    quitDone = true;
  }
  quitCv.notify_all();
  runExit();  // the session ended without a quit
  removeIconDir();
  return {};
}

void SetIcon(const Icon& icon) {
  std::string path = writeIconFile(icon);
  std::string name(icon.name);
  {
    std::lock_guard lk(mu);
    iconName = name;
  }
  post([name, path] {
    if (indicator) app_indicator_set_icon_full(indicator, name.c_str(), "Kestrune");
    if (statusIcon && !path.empty()) gtk_status_icon_set_from_file(statusIcon, path.c_str());
  });
}

void SetTooltip(std::string text) {
  {
    std::lock_guard lk(mu);
    tooltip = std::move(text);
  }
  post(applyTooltip);
}

void SetTitle(std::string text) {
  {
    std::lock_guard lk(mu);
    title = std::move(text);
  }
  post(applyTooltip);
}

Item* AddMenuItem(std::string t, std::string /*tooltip: menus here show none*/) {
  Item* it = nullptr;
  int id = 0;
  {
    std::lock_guard lk(mu);
    id = int(items.size());
    ItemRec r;
    r.item = std::make_unique<Item>(id);
    r.title = std::move(t);
    it = r.item.get();
    items.push_back(std::move(r));
  }
  post([id, it] {
    std::string label;
    {
      std::lock_guard lk(mu);
      label = items[size_t(id)].title;
    }
    GtkWidget* w = gtk_menu_item_new_with_label(label.c_str());
    g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem*, gpointer p) {
                       static_cast<Item*>(p)->Clicked().trySend(Signal{});
                     }),
                     it);
    {
      std::lock_guard lk(mu);
      items[size_t(id)].widget = w;
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    gtk_widget_show(w);
    applyItem(id);
  });
  return it;
}

void AddSeparator() {
  int id = 0;
  {
    std::lock_guard lk(mu);
    id = int(items.size());
    ItemRec r;
    r.item = std::make_unique<Item>(id);
    r.separator = true;
    items.push_back(std::move(r));
  }
  post([] {
    GtkWidget* w = gtk_separator_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    gtk_widget_show(w);
  });
}

void Quit() {
  bool onLoop = g_main_context_is_owner(g_main_context_default());
  std::unique_lock lk(mu);
  if (quitting) {
    // A second request on the loop's own thread (another signal while the
    // first quit runs) must not wait for the quit further up its stack.
    if (onLoop) return;
    quitCv.wait(lk, [] { return quitDone || !looping; });
    lk.unlock();
    runExit();
    return;
  }
  quitting = true;
  if (!looping) {
    // No loop to end (Run not started yet, or already over).
    lk.unlock();
    runExit();
    return;
  }
  lk.unlock();
  if (onLoop) {
    doQuit();
    return;
  }
  post(doQuit);
  lk.lock();
  quitCv.wait(lk, [] { return quitDone; });
}

std::string Tooltip() {
  std::lock_guard lk(mu);
  return tooltip;
}

std::string IconName() {
  std::lock_guard lk(mu);
  return iconName;
}

}  // namespace kestrune::platform::tray
