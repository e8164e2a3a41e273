#include "ui/views/logs.h"

#include <fmt/format.h>

namespace kestrune::ui {

std::vector<eventlog::Entry> logSnapshot(logPanelState& s) {
  if (s.clearBtn.clicked()) eventlog::Clear();
  return eventlog::Entries();
}

const eventlog::Entry& logRow(const std::vector<eventlog::Entry>& snap, size_t i) {
  return snap[snap.size() - 1 - i];
}

std::string logRowText(const eventlog::Entry& e) { return fmt::format("[{}]  {}", FormatClockMs(e.Time), e.Msg); }

std::string logCountText(size_t n) { return fmt::format("{} Eintraege", n); }

}  // namespace kestrune::ui
