// The platform-free parts of the tray: the texts it shows and the menu's
// dispatcher.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>

#include "common/taskqueue.h"
#include "db/db.h"
#include "state/state.h"

namespace kestrune::traymenu {

inline constexpr const char* kProduct = "Kestrune";

// The status line for the capture loop's report.
std::string statusTitle(int64_t stored, bool paused);
// The icon's tooltip while recording runs; while it waits for input or for
// the schedule, the reason follows ("... | inaktiv"), and while a ZIP export
// runs, how far it got (exportPercent 0-100; below 0 when none runs).
std::string tooltipText(const db::Totals& totals, const state::Hold& hold = {}, int exportPercent = -1);

// A running ZIP export: its share done, and the export entry's title.
int exportPercent(int64_t written, int64_t total);
std::string exportItemTitle(int percent);
// What the user is told when an export has ended: a title and the
// archive's full path, or why it failed.
std::pair<std::string, std::string> exportNotice(const Result<std::string>& outcome);
// What the user is told when an export did not start: one already runs
// (an error of kind AlreadyExists; runningPercent is how far that one got,
// below 0 when unknown), or no worker could be started.
std::pair<std::string, std::string> exportNotStartedNotice(const Error& why, int runningPercent);

// The icon's tooltip while recording is paused.
std::string pausedTooltip();

// Shows the counts of a status report as the tooltip, unless recording is
// paused. The report runs on the capture loop's thread while a pause may land
// on another: the flag flips before the pause listener shows pausedTooltip(),
// so looking at it again after setting the counts puts the paused text back
// whenever the counts could have overwritten it.
void showCounts(const db::Totals& totals, const std::function<bool()>& paused,
                const std::function<void(std::string)>& setTooltip, const state::Hold& hold = {},
                int exportPercent = -1);

// What the dispatcher acts on: the menu's entries and the hotkey. Count is
// their number, not an event.
enum class Event : int { Settings, Logs, Gallery, Statistics, Pause, Hotkey, Zip, Quit, Count };
inline constexpr int kEvents = static_cast<int>(Event::Count);

// The menu's and the hotkey's actions, one at a time, on the thread that
// runs run(). A menu click that comes while an action waits or runs is
// dropped, as a click on a busy menu; one hotkey press is kept pending.
class Dispatcher {
 public:
  // act returns false to end the dispatcher (quit).
  explicit Dispatcher(std::function<bool(Event)> act) : act_(std::move(act)) {}

  // From any thread; returns at once.
  void press(Event e);
  // Acts on the presses in their order until act returns false, close() or
  // a stop request.
  void run(std::stop_token stop = {});
  void close() { queue_.close(); }

 private:
  std::function<bool(Event)> act_;
  TaskQueue queue_;
  std::mutex mu_;
  int queued_ = 0;  // actions waiting or running
  bool hotkeyQueued_ = false;
};

}  // namespace kestrune::traymenu
