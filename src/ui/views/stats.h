// The statistics view: the most frequent programs of a period with their
// counts, estimated screen time and bars relative to the first row.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/timefmt.h"
#include "db/db.h"
#include "ui/theme.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;

enum Period { PeriodToday = 0, PeriodWeek = 1, PeriodAll = 2 };

struct statsState {
  int period = PeriodToday;
  std::vector<db::ProcessStat> data;
  std::string loadErr;
  // A query over a long period runs beside the UI thread; a click while it
  // runs queues one more load that starts when it ends.
  Job<Result<std::vector<db::ProcessStat>>> job;
  bool reloadAfterJob = false;
  int64_t waitingForText = 0;  // shots not yet recognised, read with each load
  // The database's change counts of the last load, and when it started.
  db::ChangeCounts seen;
  std::chrono::steady_clock::time_point lastLoad{};
};

statsState newStatsState();

// The lower bound of a period (ProcessStats counts shots strictly after it):
// today's local midnight, the same clock time seven calendar days ago, or
// the start of year 1.
TimePoint periodSince(int period, TimePoint now);

// Loads the current period now, on the calling thread.
void load(statsState& s);
// The same beside the UI thread; poll takes the result on a later frame and
// tells whether it did.
void startLoad(statsState& s);
bool pollLoad(statsState& s);
// Loads again when shots were deleted, or were added and the last load is
// at least `interval` old; true when a load started.
bool followStats(statsState& s, std::chrono::steady_clock::time_point now, std::chrono::nanoseconds interval);
// "Heute", "Woche" or "Gesamt": that period, loaded beside the UI thread
// ("Aktualisieren" is startLoad).
void choosePeriod(statsState& s, int period);

// "Texterkennung: N Aufnahmen warten"; empty when none waits or recognition is off.
std::string recognitionLine(int64_t waiting, bool enabled);

std::string formatDuration(int64_t seconds);
// The longest time one shot counts for: the idle time-out, or 5 minutes
// when it is off.
std::chrono::milliseconds gapCap(int64_t idleTimeoutMinutes);
// "%d  %s": the count and its screen time.
std::string countText(int64_t count, int64_t seconds);
// The bar's width in whole pixels, at least 2.
float barWidth(int64_t count, int64_t maxCount, float innerWidth);
Color barColor(size_t row);

void drawStats(DrawFrame& f, statsState& s, const Box& area);

}  // namespace kestrune::ui
