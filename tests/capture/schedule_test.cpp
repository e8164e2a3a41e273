#include "capture/schedule.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kestrune::capture {
namespace {

using namespace std::chrono;

// 2024-01-01 was a Monday; 2024-01-06 a Saturday.
TimePoint at(int day, int hour, int minute, int second = 0) {
  return LocalMidnight(2024, 1, day) + hours(hour) + minutes(minute) + seconds(second);
}

config::Config window(std::vector<int64_t> days, std::string from, std::string to) {
  config::Config c;
  c.ScheduleEnabled = true;
  c.ScheduleDays = std::move(days);
  c.ScheduleFrom = std::move(from);
  c.ScheduleTo = std::move(to);
  return c;
}

TEST(Schedule, Window) {
  ASSERT_EQ(ToLocal(at(1, 12, 0)).weekday, 1);
  ASSERT_EQ(ToLocal(at(6, 12, 0)).weekday, 6);
  const std::vector<int64_t> workdays{1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    config::Config cfg;
    TimePoint now;
    bool inside;
  } cases[] = {
      {"Monday 07:59", window(workdays, "08:00", "18:00"), at(1, 7, 59, 59), false},
      {"Monday 08:00", window(workdays, "08:00", "18:00"), at(1, 8, 0), true},
      {"Monday 17:59:59", window(workdays, "08:00", "18:00"), at(1, 17, 59, 59), true},
      {"Monday 18:00", window(workdays, "08:00", "18:00"), at(1, 18, 0), false},
      {"Saturday 10:00", window(workdays, "08:00", "18:00"), at(6, 10, 0), false},
      {"overnight, evening", window(workdays, "22:00", "06:00"), at(1, 23, 0), false},
      {"overnight, morning", window(workdays, "22:00", "06:00"), at(2, 3, 0), false},
      {"equal times", window(workdays, "08:00", "08:00"), at(1, 8, 0), false},
      {"until 24:00", window(workdays, "08:00", "24:00"), at(1, 23, 59, 59), true},
      {"day listed twice", window({1, 1}, "08:00", "18:00"), at(1, 9, 0), true},
      {"day listed twice, outside", window({1, 1}, "08:00", "18:00"), at(1, 19, 0), false},
      {"days out of range", window({7, -1, 8}, "00:00", "24:00"), at(7, 12, 0), false},
      {"no days", window({}, "00:00", "24:00"), at(1, 12, 0), false},
      {"Sunday is 0", window({0}, "00:00", "24:00"), at(7, 0, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(inSchedule(c.cfg, c.now), c.inside) << c.what;
}

// What the sidebar and the tooltip show while the schedule holds recording.
TEST(Schedule, NextStart) {
  const std::vector<int64_t> workdays{1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    config::Config cfg;
    TimePoint now;
    std::string want;
  } cases[] = {
      {"Monday early", window(workdays, "08:00", "18:00"), at(1, 7, 59, 59), "08:00"},
      {"Monday evening", window(workdays, "8:5", "18:00"), at(1, 18, 0), "Di 08:05"},
      {"Friday evening", window(workdays, "08:00", "18:00"), at(5, 19, 0), "Mo 08:00"},
      {"Saturday", window({0}, "09:30", "10:00"), at(6, 10, 0), "So 09:30"},
      {"one day, just past", window({1}, "09:00", "11:00"), at(1, 11, 0), "Mo 09:00"},
      {"no days", window({}, "08:00", "18:00"), at(1, 12, 0), ""},
      {"days out of range", window({7, -1}, "08:00", "18:00"), at(1, 12, 0), ""},
      {"empty window", window(workdays, "08:00", "08:00"), at(1, 7, 0), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(nextScheduleStart(c.cfg, c.now), c.want) << c.what;
}

// When the loop looks again by itself: the window's start or end today,
// else the next midnight (the weekday and the shown text change there).
TEST(Schedule, NextChange) {
  const std::vector<int64_t> workdays{1, 2, 3, 4, 5};
  struct Case {
    const char* what;
    config::Config cfg;
    TimePoint now, want;
  } cases[] = {
      {"before the start", window(workdays, "08:00", "18:00"), at(1, 7, 59, 59), at(1, 8, 0)},
      {"at the start", window(workdays, "08:00", "18:00"), at(1, 8, 0), at(1, 18, 0)},
      {"inside", window(workdays, "08:00", "18:00"), at(1, 12, 0), at(1, 18, 0)},
      {"at the end", window(workdays, "08:00", "18:00"), at(1, 18, 0), at(2, 0, 0)},
      {"a day not listed", window(workdays, "08:00", "18:00"), at(6, 7, 0), at(6, 8, 0)},
      {"until 24:00", window(workdays, "08:00", "24:00"), at(1, 20, 0), at(2, 0, 0)},
      {"times past the day", window(workdays, "25:00", "30:00"), at(1, 20, 0), at(2, 0, 0)},
      {"unreadable times", window(workdays, "acht", "x"), at(1, 20, 0), at(2, 0, 0)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nextScheduleChange(c.cfg, c.now), c.want) << c.what;
    EXPECT_GT(nextScheduleChange(c.cfg, c.now), c.now) << c.what;
  }
}

TEST(Schedule, ParseHHMM) {
  struct Case {
    const char* text;
    int minutes;
  } cases[] = {
      {"08:00", 480}, {"8:30", 510},  {"18:00", 1080}, {"8", 480},     {"", 0},       {"ab", 0},
      {"25:99", 1599}, {"08:60", 540}, {" 8: 5", 485},  {"+8:-5", 475}, {"-1:30", -30}, {"8:x", 480},
      {"x:30", 0},    {"8 :30", 480}, {"12:34 Uhr", 754},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHHMM(c.text), c.minutes) << '"' << c.text << '"';
  // Absurd numbers saturate instead of overflowing.
  EXPECT_GT(parseHHMM("99999999999999999999:00"), 0);
  EXPECT_LT(parseHHMM("-99999999999999999999:00"), 0);
}

}  // namespace
}  // namespace kestrune::capture
