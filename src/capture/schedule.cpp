#include "capture/schedule.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <fmt/format.h>

namespace kestrune::capture {

namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// One "%d" conversion: optional blanks, an optional sign, then digits. False
// when no digit follows. Values beyond int saturate instead of overflowing.
bool scanInt(std::string_view s, size_t& i, int& out) {
  while (i < s.size() && isSpace(s[i])) ++i;
  size_t j = i;
  bool neg = false;
  if (j < s.size() && (s[j] == '+' || s[j] == '-')) neg = s[j++] == '-';
  if (j >= s.size() || !std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  long long v = 0;
  for (; j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])); ++j)
    v = std::min<long long>(v * 10 + (s[j] - '0'), std::numeric_limits<int>::max());
  out = static_cast<int>(neg ? -v : v);
  i = j;
  return true;
}

}  // namespace

int parseHHMM(std::string_view s) {
  int hours = 0, minutes = 0;
  size_t i = 0;
  if (scanInt(s, i, hours) && i < s.size() && s[i] == ':') {
    ++i;
    scanInt(s, i, minutes);
  }
  // In 64 bits: absurd hand-edited values must not overflow.
  long long total = static_cast<long long>(hours) * 60 + minutes;
  return static_cast<int>(std::clamp<long long>(total, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool inSchedule(const config::Config& c, TimePoint now) {
  LocalTime lt = ToLocal(now);
  if (std::find(c.ScheduleDays.begin(), c.ScheduleDays.end(), lt.weekday) == c.ScheduleDays.end()) return false;
  int from = parseHHMM(c.ScheduleFrom), to = parseHHMM(c.ScheduleTo);
  int minute = lt.hour * 60 + lt.minute;
  return from <= minute && minute < to;
}

bool inSchedule(const config::Config& c) { return inSchedule(c, NowMs()); }

std::string nextScheduleStart(const config::Config& c, TimePoint now) {
  static constexpr const char* kDayNames[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  const int from = parseHHMM(c.ScheduleFrom), to = parseHHMM(c.ScheduleTo);
  if (from >= to || from < 0 || from >= 24 * 60) return "";
  const LocalTime lt = ToLocal(now);
  const int minute = lt.hour * 60 + lt.minute;
  for (int ahead = 0; ahead <= 7; ++ahead) {
    // Noon keeps a day with a clock change inside its own date.
    const LocalTime day = ToLocal(LocalMidnight(lt.year, lt.month, lt.day + ahead) + std::chrono::hours(12));
    if (std::find(c.ScheduleDays.begin(), c.ScheduleDays.end(), day.weekday) == c.ScheduleDays.end()) continue;
    if (ahead == 0 && minute >= from) continue;  // today's window is running or over
    const std::string clock = fmt::format("{:02d}:{:02d}", from / 60, from % 60);
    return ahead == 0 ? clock : fmt::format("{} {}", kDayNames[day.weekday], clock);
  }
  return "";
}

TimePoint nextScheduleChange(const config::Config& c, TimePoint now) {
  const LocalTime lt = ToLocal(now);
  const TimePoint midnight = LocalMidnight(lt.year, lt.month, lt.day);
  TimePoint next = LocalMidnight(lt.year, lt.month, lt.day + 1);
  for (int minute : {parseHHMM(c.ScheduleFrom), parseHHMM(c.ScheduleTo)}) {
    const TimePoint at = midnight + std::chrono::minutes(minute);
    if (at > now && at < next) next = at;
  }
  return next;
}

}  // namespace kestrune::capture
