// Local-time texts used everywhere: session names, log lines, day keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kestrune {

using Clock = std::chrono::system_clock;
using TimePoint = std::chrono::time_point<Clock, std::chrono::milliseconds>;

// The present, cut to whole milliseconds.
TimePoint NowMs();

// Broken-down local time of a point (the process's time zone).
struct LocalTime {
  int year, month, day;          // month 1..12
  int hour, minute, second, ms;  // ms 0..999
  int weekday;                   // 0 = Sunday
};
LocalTime ToLocal(TimePoint t);

// Local midnight of the given calendar date, normalised like mktime (day 0 is
// the last day of the previous month).
TimePoint LocalMidnight(int year, int month, int day);
// The same local wall-clock time a number of calendar days away, across
// daylight-saving changes.
TimePoint AddCalendarDays(TimePoint t, int days);

std::string FormatSessionName(TimePoint t);  // YYYY-MM-DD_HH-MM-SS
std::string FormatLogTime(TimePoint t);      // YYYY-MM-DD HH:MM:SS.mmm
std::string FormatClockMs(TimePoint t);      // HH:MM:SS.mmm
std::string FormatDate(TimePoint t);         // YYYY-MM-DD

int64_t ToUnixMs(TimePoint t);
TimePoint FromUnixMs(int64_t ms);

}  // namespace kestrune
