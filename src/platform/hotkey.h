// The global hotkey, Ctrl+Shift+R.
#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <thread>

#include "common/chan.h"

namespace kestrune::platform {

// What the listener logs, on every backend.
inline constexpr const char* kHotkeyRegistered = "Hotkey Ctrl+Shift+R registriert";
inline constexpr const char* kHotkeyRefused = "Hotkey Ctrl+Shift+R konnte nicht registriert werden";

using LogFn = std::function<void(const std::string&)>;

// Listens for Ctrl+Shift+R on the calling thread until stop is requested,
// running pressed for each press. When the hotkey cannot be registered it
// logs kHotkeyRefused and returns.
void ListenForHotkey(std::stop_token stop, const std::function<void()>& pressed, const LogFn& log);

// The listener on a thread of its own, owned by the returned thread (its end
// stops and joins the listener): each press puts a signal on out without
// waiting (a press is dropped while one is pending).
std::jthread StartHotkeyListener(Chan<Signal>& out, LogFn log);

}  // namespace kestrune::platform
