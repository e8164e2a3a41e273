// The system-tray service: an icon in the notification area with a tooltip
// and a menu. Run owns the calling thread; every other operation may be
// called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/chan.h"
#include "common/error.h"

namespace kestrune::platform::tray {

// One icon in the two forms the backends take: a complete ICO file (Win32)
// and a PNG (the Linux indicator, which wants a named image file).
struct Icon {
  std::string_view name;  // a file-name stem, unique per icon
  std::span<const uint8_t> ico;
  std::span<const uint8_t> png;
};

// A menu entry. Owned by the service; lives until the process ends.
class Item {
 public:
  explicit Item(int id) : id_(id) {}
  Item(const Item&) = delete;
  Item& operator=(const Item&) = delete;

  void SetTitle(std::string title);
  void SetDisabled(bool disabled);
  std::string Title() const;
  bool Disabled() const;

  // Receives a signal per click, but only while the receiver waits for it:
  // the service never waits, and a click meeting a full slot is dropped.
  Chan<Signal>& Clicked() { return clicked_; }
  // Instead of the signal: f runs for each click on the service's thread,
  // and must return at once.
  void OnClicked(std::function<void()> f);
  // The backends' word of a click.
  void Click();
  int id() const { return id_; }

 private:
  int id_;
  Chan<Signal> clicked_;
  std::function<void()> onClicked_;  // guarded by the service's lock
};

struct Callbacks {
  // Runs on a thread of its own once the icon exists; Run returns only
  // after it has returned.
  std::function<void()> onReady;
  // Runs at most once over the program's life, when the tray quits or the
  // desktop session ends.
  std::function<void()> onExit;
  // The system asks the program to end (SIGTERM, SIGINT, SIGHUP, log-off):
  // the program answers as its own quit action would, ending with Quit().
  // Runs on the service's thread. Without it the service just quits.
  std::function<void()> onQuitRequest;
  // The connection to the desktop is gone for good (the X server ended):
  // runs once, on the thread that noticed, before the exit callback; the
  // process then ends.
  std::function<void()> onDisplayLost;
  // Something run on the service's loop (a callback above, a change to show)
  // ended with an exception, stopped there before it reached the system's C
  // code; the loop goes on. Without it the fault goes to standard error.
  std::function<void(const Error&)> onFault;
};

// Holds back the system's requests to end (SIGTERM, SIGINT, SIGHUP) until
// Run can answer them like the program's own quit. Call first thing in main,
// before any thread starts, so that every thread inherits it.
void DeferQuitRequests();

// What runs when the desktop session ends (log-off, shut-down) and the
// process may be ended as soon as it returns: on the service's thread, after
// the quit; the program's own ending belongs here. Windows only.
void OnSessionEnd(std::function<void()> f);

// Shows the icon and runs the service's event loop on the calling thread
// until Quit. Fails when no desktop can be reached; the exit callback then
// runs before the error is returned.
Status Run(Callbacks callbacks);

void SetIcon(const Icon& icon);
void SetTooltip(std::string text);
void SetTitle(std::string text);
// A passing message beside the icon: a balloon of the icon on Windows, a
// desktop notification (org.freedesktop.Notifications on the session bus)
// on Linux. Nothing shows where the desktop has no such service.
void Notify(std::string title, std::string text);
// Appends an entry; the tooltip is kept for platforms that show one.
Item* AddMenuItem(std::string title, std::string tooltip);
void AddSeparator();
// Removes the icon, runs the exit callback (if it has not run) and ends Run.
// Returns once the exit callback has finished.
void Quit();

// What the service shows now, for tests and diagnostics.
std::string Tooltip();
std::string IconName();
// The last Notify, as "title: text"; empty before the first.
std::string LastNotice();

}  // namespace kestrune::platform::tray
