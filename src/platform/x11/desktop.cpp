// The foreground window from the window manager's _NET_ACTIVE_WINDOW, its
// title and process, and the idle time from the XScreenSaver extension.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <fstream>
#include <optional>

#include "common/text.h"
#include "platform/convert.h"
#include "platform/desktop.h"
#include "platform/x11/accessible.h"
#include "platform/x11/xlib.h"

namespace kestrune::platform::x11 {

namespace {

bool isWineLoader(std::string_view name) {
  return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

}  // namespace

std::string processName(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  std::array<char, 4096> buf{};
  const ssize_t n = readlink((dir + "/exe").c_str(), buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  std::string_view path(buf.data(), static_cast<size_t>(n));
  // An executable replaced while it runs (an update) reads "path (deleted)".
  constexpr std::string_view deleted = " (deleted)";
  if (path.ends_with(deleted)) path.remove_suffix(deleted.size());
  std::string name = pathBaseName(path);
  if (!isWineLoader(name)) return name;
  // Wine runs every Windows program in one of its loaders and puts the
  // program's path into argv[0]; the command name holds it too, but cut to
  // 15 bytes.
  std::ifstream cmdline(dir + "/cmdline");
  std::string argv0;
  if (std::getline(cmdline, argv0, '\0')) {
    std::string program = pathBaseName(argv0);
    if (!program.empty() && !isWineLoader(program)) return program;
  }
  std::ifstream in(dir + "/comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

namespace {

constexpr long kMaxTitleBytes = 16 * 1024;

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(Display* dpy) : dpy_(dpy) {
    if (!dpy_) return;
    activeAtom_ = XInternAtom(dpy_, "_NET_ACTIVE_WINDOW", False);
    nameAtom_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
    utf8Atom_ = XInternAtom(dpy_, "UTF8_STRING", False);
    pidAtom_ = XInternAtom(dpy_, "_NET_WM_PID", False);
    int ev = 0, err = 0;
    if (XScreenSaverQueryExtension(dpy_, &ev, &err)) saver_ = XScreenSaverAllocInfo();
    std::array<char, 256> host{};
    if (gethostname(host.data(), host.size() - 1) == 0) host_ = host.data();
  }
  ~X11Desktop() override {
    if (saver_) XFree(saver_);
    if (dpy_) XCloseDisplay(dpy_);
  }

  WindowInfo ActiveWindowInfo() override {
    WindowInfo info;
    if (!dpy_) return info;
    // The window may vanish between any two of these requests.
    ErrorTrap trap(dpy_);
    const auto active = property(DefaultRootWindow(dpy_), activeAtom_, XA_WINDOW, 32, 1);
    if (!active || active->empty()) return info;
    const Window w = static_cast<Window>(asLong(*active));
    if (w == 0) return info;
    // Whole, for the exclusions to see its end; the store cuts it.
    info.title = cutToUtf16Units(title(w), kMaxTitleBytes);
    const auto pid = property(w, pidAtom_, XA_CARDINAL, 32, 1);
    if (pid && !pid->empty() && onThisMachine(w)) {
      const long p = asLong(*pid);
      if (p > 0 && p <= INT_MAX) info.process = processName(static_cast<pid_t>(p));
      info.own = p == getpid();
      info.pid = p;
    }
    return info;
  }

  std::string AccessibleTitle(const WindowInfo& w) override { return a11y_.ActiveFrameName(w.pid, w.title); }

  uint32_t IdleMs() override {
    if (!saver_ || !XScreenSaverQueryInfo(dpy_, DefaultRootWindow(dpy_), saver_)) return 0;
    return saver_->idle > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(saver_->idle);
  }

 private:
  // The property's raw items (format 8: bytes; format 32: longs), or nothing
  // when it is missing, of another type or format, or the window is gone.
  std::optional<std::string> property(Window w, Atom prop, Atom type, int format, long maxItems) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const long longs = format == 8 ? (maxItems + 3) / 4 : maxItems;
    const int rc = XGetWindowProperty(dpy_, w, prop, 0, longs, False, type, &actualType, &actualFormat,
                                      &n, &after, &data);
    std::optional<std::string> out;
    if (rc == Success && data && actualType == type && actualFormat == format) {
      const size_t bytes = format == 8 ? n : n * sizeof(long);
      out.emplace(reinterpret_cast<const char*>(data), bytes);
    }
    if (data) XFree(data);
    return out;
  }

  static long asLong(const std::string& items) {
    long v = 0;
    std::memcpy(&v, items.data(), std::min(items.size(), sizeof v));
    return v;
  }

  std::string title(Window w) {
    if (auto t = property(w, nameAtom_, utf8Atom_, 8, kMaxTitleBytes)) return *t;
    // WM_NAME in the encoding its type names (STRING is Latin-1, as xterm
    // sets it; COMPOUND_TEXT; UTF8_STRING).
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, XA_WM_NAME, 0, kMaxTitleBytes / 4, False, AnyPropertyType, &type,
                           &format, &n, &after, &data) != Success ||
        !data) {
      return {};
    }
    std::string out;
    if (format == 8) {
      XTextProperty tp{data, type, format, n};
      char** list = nullptr;
      int count = 0;
      if (Xutf8TextPropertyToTextList(dpy_, &tp, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i) out += list[i];
        XFreeStringList(list);
      } else if (type == XA_STRING) {
        for (unsigned long i = 0; i < n; ++i) AppendUtf8(out, data[i]);
      }
    }
    XFree(data);
    return out;
  }

  // _NET_WM_PID counts only on the machine that runs the window's client.
  bool onThisMachine(Window w) {
    const auto machine = property(w, XA_WM_CLIENT_MACHINE, XA_STRING, 8, 256);
    if (!machine || host_.empty()) return true;
    const std::string_view m(machine->c_str()), h(host_);
    // One side may carry the domain, the other not.
    return m == h || (m.starts_with(h) && m[h.size()] == '.') || (h.starts_with(m) && h[m.size()] == '.');
  }

  Display* dpy_;
  Atom activeAtom_ = None, nameAtom_ = None, utf8Atom_ = None, pidAtom_ = None;
  XScreenSaverInfo* saver_ = nullptr;
  std::string host_;
  Accessibility a11y_;
};

}  // namespace

}  // namespace kestrune::platform::x11

namespace kestrune::platform {

std::string OwnProcessName() { return x11::processName(getpid()); }

std::unique_ptr<Desktop> NewDesktop() {
  InitThreads();
  return std::make_unique<x11::X11Desktop>(XOpenDisplay(nullptr));
}

}  // namespace kestrune::platform
