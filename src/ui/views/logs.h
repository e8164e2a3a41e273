// The log panel: the event log's in-memory entries, newest first, with a
// count and "Leeren"; it refreshes itself while it is shown.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "eventlog/eventlog.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;

// While the panel is shown the window draws again this long after a frame.
inline constexpr std::chrono::milliseconds kLogRedraw{500};

// The list's scroll position lives in the toolkit's child window, kept by
// its id for the life of the window.
struct logPanelState {
  Clickable clearBtn;
};

// Handles "Leeren", then takes the one snapshot the frame shows.
std::vector<eventlog::Entry> logSnapshot(logPanelState& s);
// Row i of n shows entry n - 1 - i.
const eventlog::Entry& logRow(const std::vector<eventlog::Entry>& snap, size_t i);
// "[HH:MM:SS.mmm]  message"
std::string logRowText(const eventlog::Entry& e);
std::string logCountText(size_t n);

void drawLogPanel(DrawFrame& f, logPanelState& s, const Box& area);

}  // namespace kestrune::ui
