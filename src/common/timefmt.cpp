/*
 * Converts millisecond time points to broken-down local time through the C library and formats
 * them as fixed-width texts. The reverse path fills a std::tm and lets mktime resolve it. Calendar
 * arithmetic adds to the day field and leaves mktime to normalise the overflow and choose summer
 * or winter time.
 */
#include "common/timefmt.h"

#include <ctime>

#include <fmt/format.h>

namespace kestrune {

namespace {
// Floor division, so points before 1970 keep their millisecond in 0..999.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

TimePoint NowMs() { return std::chrono::time_point_cast<std::chrono::milliseconds>(Clock::now()); }

LocalTime ToLocal(TimePoint t) {
  const int64_t ms = t.time_since_epoch().count();
  // Floor division keeps the millisecond part in range: -1 ms gives secs -1 and ms 999, one
  // millisecond before the epoch.
  const int64_t secs = floorDiv(ms, 1000);
  const auto tt = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // std::tm counts years from 1900 and months from 0; both are shifted to calendar values here.
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                   tm.tm_sec, static_cast<int>(ms - secs * 1000), tm.tm_wday};
}

namespace {
TimePoint fromLocal(int year, int month, int day, int hour, int minute, int second, int ms) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;  // let the zone decide whether summer time applies
  const std::time_t tt = std::mktime(&tm);
  // mktime works in whole seconds, so the milliseconds are added afterwards.
  return TimePoint(std::chrono::milliseconds(static_cast<int64_t>(tt) * 1000 + ms));
}
}  // namespace

TimePoint LocalMidnight(int year, int month, int day) { return fromLocal(year, month, day, 0, 0, 0, 0); }

TimePoint AddCalendarDays(TimePoint t, int days) {
  const LocalTime l = ToLocal(t);
  // Overflowing days roll over: 31 January plus 1 is day 32, which mktime turns into 1 February at
  // the same wall-clock time.
  return fromLocal(l.year, l.month, l.day + days, l.hour, l.minute, l.second, l.ms);
}

std::string FormatSessionName(TimePoint t) {
  const LocalTime l = ToLocal(t);
  return fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", l.year, l.month, l.day, l.hour, l.minute, l.second);
}

std::string FormatLogTime(TimePoint t) {
  const LocalTime l = ToLocal(t);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", l.year, l.month, l.day, l.hour, l.minute,
                     l.second, l.ms);
}

std::string FormatClockMs(TimePoint t) {
  const LocalTime l = ToLocal(t);
  return fmt::format("{:02}:{:02}:{:02}.{:03}", l.hour, l.minute, l.second, l.ms);
}

std::string FormatDate(TimePoint t) {
  const LocalTime l = ToLocal(t);
  return fmt::format("{:04}-{:02}-{:02}", l.year, l.month, l.day);
}

int64_t ToUnixMs(TimePoint t) { return t.time_since_epoch().count(); }
TimePoint FromUnixMs(int64_t ms) { return TimePoint(std::chrono::milliseconds(ms)); }

}  // namespace kestrune
