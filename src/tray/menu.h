// The platform-free parts of the tray: the texts it shows and the menu
// dispatcher's loop.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/chan.h"
#include "db/db.h"

namespace kestrune::tray {

inline constexpr const char* kProduct = "Kestrune";

// The status line for the capture loop's report.
std::string statusTitle(int64_t stored, bool paused);
// The icon's tooltip while recording runs.
std::string tooltipText(const db::Totals& totals);

// The dispatcher's eight event sources, in this order.
enum class Event : int { Settings, Logs, Gallery, Statistics, Pause, Hotkey, Zip, Quit };
inline constexpr int kEvents = 8;
using Sources = std::array<Chan<Signal>*, kEvents>;

// Waits on all sources, takes one ready event (at random when several are),
// and acts on it; loops until act returns false. Menu clicks that arrive
// while an action runs are dropped; a pending hotkey press is kept.
void runDispatcher(const Sources& sources, const std::function<bool(Event)>& act);

}  // namespace kestrune::tray
