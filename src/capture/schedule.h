// The weekly recording window.
#pragma once

#include <string>
#include <string_view>

#include "common/timefmt.h"
#include "config/config.h"

namespace kestrune::capture {

// True when `now` (local time) lies on a listed weekday within
// [ScheduleFrom, ScheduleTo); whether the schedule is on is the caller's
// business.
bool inSchedule(const config::Config& c, TimePoint now);
bool inSchedule(const config::Config& c);

// When recording starts again after `now` by the schedule, as the sidebar
// and the tooltip show it: "08:00" today, else the weekday and the time
// ("Mo 08:00"); empty when no listed day has a time to record within the
// next week.
std::string nextScheduleStart(const config::Config& c, TimePoint now);

// The next moment after `now` at which inSchedule or nextScheduleStart can
// give another answer: today's start or end of the window, else the next
// local midnight.
TimePoint nextScheduleChange(const config::Config& c, TimePoint now);

// Minutes after midnight of an "H:M" text, read like scanf("%d:%d"): what
// cannot be read counts as 0, and there is no range check.
int parseHHMM(std::string_view s);

}  // namespace kestrune::capture
