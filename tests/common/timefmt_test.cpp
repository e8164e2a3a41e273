#include "common/timefmt.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "support/tz_guard.h"

namespace kestrune {
namespace {

TEST(TimeTexts, LocalFormsWithMilliseconds) {
  TzGuard tz("Europe/Berlin");
  // 2024-03-05 09:05:03.007 in Berlin (winter time, UTC+1).
  const TimePoint t = FromUnixMs(1709625903007);
  EXPECT_EQ(FormatSessionName(t), "2024-03-05_09-05-03");
  EXPECT_EQ(FormatLogTime(t), "2024-03-05 09:05:03.007");
  EXPECT_EQ(FormatClockMs(t), "09:05:03.007");
  EXPECT_EQ(FormatDate(t), "2024-03-05");
  EXPECT_EQ(ToLocal(t).weekday, 2);  // Tuesday
  EXPECT_EQ(ToUnixMs(t), 1709625903007);
}

TEST(TimeTexts, BeforeEpochKeepsMillisecondsPositive) {
  TzGuard tz("UTC");
  EXPECT_EQ(FormatLogTime(FromUnixMs(-1)), "1969-12-31 23:59:59.999");
}

TEST(CalendarDays, KeepWallClockAcrossDaylightSaving) {
  TzGuard tz("Europe/Berlin");
  // 2024-04-10 10:15 summer time; thirty calendar days back is 2024-03-11
  // 10:15 winter time, 30 days and one hour earlier.
  const TimePoint t = LocalMidnight(2024, 4, 10) + std::chrono::hours(10) + std::chrono::minutes(15);
  const TimePoint back = AddCalendarDays(t, -30);
  EXPECT_EQ(FormatLogTime(back), "2024-03-11 10:15:00.000");
  EXPECT_EQ(t - back, std::chrono::hours(30 * 24 - 1));
  // Day 0 of a month is the last day of the one before.
  EXPECT_EQ(FormatDate(LocalMidnight(2024, 3, 0)), "2024-02-29");
}

}  // namespace
}  // namespace kestrune
