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

// The file the configuration was loaded from (the -config path); every save
// goes there, so the next start reads what was saved. "config.yaml" until set.
void SetConfigPath(std::string path);
std::string ConfigPath();

// The one road for a changed configuration: checked (config::Validate),
// saved to ConfigPath, and only then published and posted to the capture
// loop, in that order and one commit at a time. A failed check or save
// publishes and sends nothing (the error is the save's, wrapped as "Konnte
// nicht speichern"). Never waits for the capture loop.
Status CommitConfig(const config::Config& c);

using PauseListener = std::function<void(bool paused)>;
void OnPauseChange(PauseListener listener);

// Flips the paused flag, posts the new value on PauseCh (never waiting for
// the capture loop), then calls the listeners in registration order with it.
// Toggles on several threads are announced one whole toggle at a time, so
// the loop and every listener hear the values in the order of the flips. A
// listener must not toggle itself.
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

// The paused flag's new value, once per toggle.
inline Chan<bool> PauseCh;
inline Chan<Signal> QuitCh;
// Each committed configuration, in the order of the commits.
inline Chan<config::Config> ConfigCh;
inline Chan<Signal> HotkeyCh;

// Tests only: back to the state at program start (listeners and channels too).
void ResetForTest();

}  // namespace kestrune::state
