// What several threads share: the current configuration, the paused flag with
// its listeners, and the four single-slot channels.
#pragma once

#include <functional>
#include <string>

#include "common/chan.h"
#include "config/config.h"

namespace kestrune::state {

// A copy of the current configuration; the all-zero record before the first
// SetConfig.
config::Config Config();
void SetConfig(const config::Config& c);

using PauseListener = std::function<void(bool paused)>;
void OnPauseChange(PauseListener listener);

// Flips the paused flag, puts one signal on PauseCh (waiting for room while a
// capture loop runs), then calls the listeners in registration order. Never
// blocks once the capture loop has ended (it marks PauseCh receiver-gone).
void TogglePause();
bool IsPaused();

// The process of the last foreground window other than this program's own,
// as the capture loop saw it; empty until it saw one. The privacy view offers
// to exclude it.
void NoteForeground(const std::string& process);
std::string LastForeground();

// Why recording waits although it is not paused, as the capture loop last
// saw it: no input for the idle time-out, or outside the schedule (with the
// time it starts again, as shown: "08:00" today, else "Mo 08:00"; empty when
// the schedule has no time left at all).
enum class HoldKind { None, Idle, Schedule };
struct Hold {
  HoldKind kind = HoldKind::None;
  std::string resumesAt;
  bool operator==(const Hold&) const = default;
};
void SetHold(const Hold& h);
Hold CurrentHold();

inline Chan<Signal> PauseCh;
inline Chan<Signal> QuitCh;
inline Chan<config::Config> ConfigCh;
inline Chan<Signal> HotkeyCh;

// Tests only: back to the state at program start (listeners and channels too).
void ResetForTest();

}  // namespace kestrune::state
