// The weekly recording window.
#pragma once

#include <string_view>

#include "common/timefmt.h"
#include "config/config.h"

namespace kestrune::capture {

// True when `now` (local time) lies on a listed weekday within
// [ScheduleFrom, ScheduleTo); whether the schedule is on is the caller's
// business.
bool inSchedule(const config::Config& c, TimePoint now);
bool inSchedule(const config::Config& c);

// Minutes after midnight of an "H:M" text, read like scanf("%d:%d"): what
// cannot be read counts as 0, and there is no range check.
int parseHHMM(std::string_view s);

}  // namespace kestrune::capture
