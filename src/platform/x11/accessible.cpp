// The name a program gives its active top-level window on the accessibility
// bus (AT-SPI over D-Bus). Chromium puts no mark into the title of an
// incognito window, but names it "... (Incognito)" there. Our own connection
// to that bus, through GIO: the tray's GTK uses the bus too, from its thread.
#include "platform/x11/accessible.h"

#include <gio/gio.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace kestrune::platform::x11 {

namespace {

constexpr int kCallMs = 1000;  // the capture tick must not wait long on a stuck program
constexpr const char* kRoot = "/org/a11y/atspi/accessible/root";
constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr uint32_t kStateActive = 1u << 1;  // AT-SPI's ACTIVE, bit 1 of the first word

struct VariantFree {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Reply = std::unique_ptr<GVariant, VariantFree>;

Reply call(GDBusConnection* bus, const std::string& dest, const std::string& path, const char* iface,
           const char* method, GVariant* args, const char* type) {
  GError* err = nullptr;
  GVariant* r = g_dbus_connection_call_sync(bus, dest.c_str(), path.c_str(), iface, method, args,
                                            G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallMs,
                                            nullptr, &err);
  if (err) g_error_free(err);
  return Reply(r);
}

struct Ref {
  std::string bus, path;
};

std::vector<Ref> children(GDBusConnection* bus, const Ref& of) {
  std::vector<Ref> out;
  Reply r = call(bus, of.bus, of.path, kAccessible, "GetChildren", nullptr, "(a(so))");
  if (!r) return out;
  GVariantIter* it = nullptr;
  g_variant_get(r.get(), "(a(so))", &it);
  const char* name = nullptr;
  const char* path = nullptr;
  while (g_variant_iter_loop(it, "(&s&o)", &name, &path)) out.push_back({name, path});
  g_variant_iter_free(it);
  return out;
}

}  // namespace

Accessibility::~Accessibility() {
  if (bus_) g_object_unref(bus_);
}

bool Accessibility::connect() {
  if (bus_) return true;
  // Without a session bus there is no accessibility bus either; GIO would
  // otherwise try to start a session bus of its own.
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) return false;
  GError* err = nullptr;
  GDBusConnection* session = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!session) {
    g_error_free(err);
    return false;
  }
  // The bus launcher is started on demand, as every program that offers
  // accessibility asks for it.
  GVariant* r = g_dbus_connection_call_sync(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                            nullptr, G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
                                            &err);
  g_object_unref(session);
  if (!r) {
    g_error_free(err);
    return false;
  }
  const char* address = nullptr;
  g_variant_get(r, "(&s)", &address);
  bus_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &err);
  g_variant_unref(r);
  if (!bus_) {
    g_error_free(err);
    return false;
  }
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  // Chromium keeps its windows' states (which one is active) up to date
  // only once someone listens for window events.
  call(bus_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry", "RegisterEvent",
       g_variant_new("(s)", "window:activate"), "()");
  return true;
}

std::string Accessibility::ActiveFrameName(long pid, const std::string& title) {
  if (pid <= 0 || !connect()) return {};
  if (g_dbus_connection_is_closed(bus_)) {
    g_object_unref(bus_);
    bus_ = nullptr;
    apps_.clear();
    if (!connect()) return {};
  }
  // The application whose connection belongs to the process; remembered,
  // and looked up afresh when it is gone.
  std::string app;
  if (auto it = apps_.find(pid); it != apps_.end()) app = it->second;
  std::vector<Ref> frames = app.empty() ? std::vector<Ref>{} : children(bus_, {app, kRoot});
  if (frames.empty()) {
    apps_.erase(pid);
    app.clear();
    for (const Ref& a : children(bus_, {"org.a11y.atspi.Registry", kRoot})) {
      Reply r = call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetConnectionUnixProcessID", g_variant_new("(s)", a.bus.c_str()), "(u)");
      uint32_t p = 0;
      if (r) g_variant_get(r.get(), "(u)", &p);
      if (static_cast<long>(p) != pid) continue;
      app = a.bus;
      apps_[pid] = app;
      break;
    }
    if (app.empty()) return {};
    frames = children(bus_, {app, kRoot});
  }
  std::string byTitle;
  for (const Ref& f : frames) {
    Reply nameReply = call(bus_, f.bus, f.path, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", kAccessible, "Name"), "(v)");
    if (!nameReply) return {};  // a window we could not ask about: no guess
    std::string name;
    GVariant* v = nullptr;
    g_variant_get(nameReply.get(), "(v)", &v);
    if (g_variant_is_of_type(v, G_VARIANT_TYPE_STRING)) name = g_variant_get_string(v, nullptr);
    g_variant_unref(v);
    if (name.empty()) continue;
    Reply state = call(bus_, f.bus, f.path, kAccessible, "GetState", nullptr, "(au)");
    if (!state) return {};
    GVariantIter* it = nullptr;
    g_variant_get(state.get(), "(au)", &it);
    uint32_t first = 0;
    const bool any = g_variant_iter_next(it, "u", &first);
    g_variant_iter_free(it);
    if (any && (first & kStateActive) != 0) return name;
    if (byTitle.empty() && !title.empty() && name.starts_with(title)) byTitle = name;
  }
  // No window marked active (the window manager and the program disagree
  // for a moment): the one that carries the title.
  return byTitle;
}

}  // namespace kestrune::platform::x11
