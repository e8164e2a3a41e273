// The log panel: the event log's in-memory entries, newest first, with a
// count and "Leeren"; it refreshes itself while it is shown.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "eventlog/eventlog.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;

// While the panel is shown the window draws again this long after a frame.
inline constexpr std::chrono::milliseconds kLogRedraw{500};

// A row is formatted once, when its entry arrives, and measured again only
// when the width changes: the panel redraws every 500 ms over up to 1000 rows.
struct logRowData {
  uint64_t seq = 0;
  std::string text;
  float height = -1;  // at logPanelState::wrapWidth; < 0: not measured yet
};

// The list's scroll position lives in the toolkit's child window, kept by
// its id for the life of the window.
struct logPanelState {
  std::deque<logRowData> rows;  // oldest first, as the log keeps them
  uint64_t next = 0;            // the first entry not taken in yet
  float wrapWidth = -1;
};

// Takes in the entries added since the last frame and drops those the log
// no longer keeps.
void logRefresh(logPanelState& s);
// "Leeren": the log's entries in memory go (the file keeps them), and with
// them the rows.
void clearLog(logPanelState& s);
// Row i shows the i-th newest entry.
const logRowData& logRow(const logPanelState& s, size_t i);
// "[HH:MM:SS.mmm]  message"
std::string logRowText(const eventlog::Entry& e);
std::string logCountText(size_t n);

void drawLogPanel(DrawFrame& f, logPanelState& s, const Box& area);

}  // namespace kestrune::ui
