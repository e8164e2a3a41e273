#include "ui/views/stats.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "db/text.h"
#include "state/state.h"

namespace kestrune::ui {

namespace {

// 0001-01-01T00:00:00Z in Unix milliseconds.
constexpr int64_t kYearOneMs = -62135596800000;

// A count of small rows: cheap enough for the UI thread.
void countBacklog(statsState& s) { s.waitingForText = db::CountWithoutText().value_or(0); }

void take(statsState& s, Result<std::vector<db::ProcessStat>> r) {
  if (!r) {
    s.loadErr = r.error().text();
    return;
  }
  s.data = std::move(*r);
  s.loadErr.clear();
}

}  // namespace

statsState newStatsState() { return statsState{}; }

TimePoint periodSince(int period, TimePoint now) {
  switch (period) {
    case PeriodToday: {
      const LocalTime lt = ToLocal(now);
      return LocalMidnight(lt.year, lt.month, lt.day);
    }
    case PeriodWeek:
      return AddCalendarDays(now, -7);
    default:
      return FromUnixMs(kYearOneMs);
  }
}

std::chrono::milliseconds gapCap(int64_t idleTimeoutMinutes) {
  return std::chrono::minutes(idleTimeoutMinutes > 0 ? idleTimeoutMinutes : 5);
}

void load(statsState& s) {
  s.seen = db::Changes();
  s.lastLoad = std::chrono::steady_clock::now();
  take(s, db::ProcessStats(periodSince(s.period, NowMs()), gapCap(state::Config().IdleTimeoutMinutes)));
  countBacklog(s);
}

void startLoad(statsState& s) {
  countBacklog(s);
  if (s.job.running()) {
    s.reloadAfterJob = true;
    return;
  }
  s.seen = db::Changes();
  s.lastLoad = std::chrono::steady_clock::now();
  const TimePoint since = periodSince(s.period, NowMs());
  const auto cap = gapCap(state::Config().IdleTimeoutMinutes);
  s.job.start([since, cap] { return db::ProcessStats(since, cap); });
}

bool pollLoad(statsState& s) {
  auto r = s.job.poll();
  if (!r) return false;
  take(s, std::move(*r));
  // The period changed while the query ran: the shown rows must match it.
  if (std::exchange(s.reloadAfterJob, false)) startLoad(s);
  return true;
}

bool followStats(statsState& s, std::chrono::steady_clock::time_point now, std::chrono::nanoseconds interval) {
  const db::ChangeCounts c = db::Changes();
  if (c == s.seen || s.job.running()) return false;
  if (c.deleted == s.seen.deleted && now - s.lastLoad < interval) return false;
  startLoad(s);
  return true;
}

void choosePeriod(statsState& s, int period) {
  s.period = period;
  startLoad(s);
}

std::string recognitionLine(int64_t waiting, bool enabled) {
  if (!enabled || waiting <= 0) return {};
  return fmt::format("Texterkennung: {} Aufnahmen warten", waiting);
}

std::string formatDuration(int64_t s) {
  if (s < 60) return fmt::format("{}s", s);
  if (s < 3600) return fmt::format("{}m", s / 60);
  return fmt::format("{}h{:02d}m", s / 3600, (s % 3600) / 60);
}

std::string countText(int64_t count, int64_t seconds) {
  return fmt::format("{}  {}", count, formatDuration(seconds));
}

float barWidth(int64_t count, int64_t maxCount, float innerWidth) {
  double w = 0;
  if (maxCount > 0) w = std::trunc(static_cast<double>(count) / static_cast<double>(maxCount) * innerWidth);
  return static_cast<float>(std::max(w, 2.0));
}

Color barColor(size_t row) {
  static constexpr Color colors[] = {rgba(0x4682DCFF), rgba(0x46BE82FF), rgba(0xDC8246FF), rgba(0xB446DCFF),
                                     rgba(0xDCC83CFF)};
  return colors[row % 5];
}

}  // namespace kestrune::ui
