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

// The paused flag's new value, once per toggle.
inline Chan<bool> PauseCh;
inline Chan<Signal> QuitCh;
inline Chan<config::Config> ConfigCh;
inline Chan<Signal> HotkeyCh;

// Tests only: back to the state at program start (listeners and channels too).
void ResetForTest();

}  // namespace kestrune::state
