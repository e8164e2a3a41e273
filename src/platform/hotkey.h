// The global hotkey, Ctrl+Shift+R.
#pragma once

#include <functional>
#include <string>

#include "common/chan.h"

namespace kestrune::platform {

// What the listener logs, on every backend.
inline constexpr const char* kHotkeyRegistered = "Hotkey Ctrl+Shift+R registriert";
inline constexpr const char* kHotkeyRefused = "Hotkey Ctrl+Shift+R konnte nicht registriert werden";

using LogFn = std::function<void(const std::string&)>;

// Listens for Ctrl+Shift+R on a thread of its own and puts a signal on out
// for each press without waiting (a press is dropped while one is pending).
// When the hotkey cannot be registered it logs kHotkeyRefused and the thread
// ends.
void StartHotkeyListener(Chan<Signal>& out, LogFn log);

}  // namespace kestrune::platform
