#include "ui/views/logs.h"

#include <algorithm>

#include <fmt/format.h>

namespace kestrune::ui {

void logRefresh(logPanelState& s) {
  auto tail = eventlog::EntriesFrom(s.next);
  while (!s.rows.empty() && s.rows.front().seq < tail.first) s.rows.pop_front();
  uint64_t seq = std::max(s.next, tail.first);
  for (const auto& e : tail.added) s.rows.push_back({.seq = seq++, .text = logRowText(e)});
  s.next = tail.next;
}

void clearLog(logPanelState& s) {
  eventlog::Clear();
  logRefresh(s);
}

const logRowData& logRow(const logPanelState& s, size_t i) { return s.rows[s.rows.size() - 1 - i]; }

std::string logRowText(const eventlog::Entry& e) { return fmt::format("[{}]  {}", FormatClockMs(e.Time), e.Msg); }

std::string logCountText(size_t n) { return fmt::format("{} Eintraege", n); }

}  // namespace kestrune::ui
