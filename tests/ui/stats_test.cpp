// The statistics view without a window: periods, durations, bars, colours,
// and loading from a real database, also beside the UI thread.
#include <gtest/gtest.h>

#include <thread>

#include "db/dbtest.h"
#include "db/text.h"
#include "support/tz_guard.h"
#include "ui/views/stats.h"

namespace kestrune::ui {
namespace {

TEST(StatsTexts, FormatDuration) {
  struct Case {
    int64_t s;
    const char* want;
  } cases[] = {{0, "0s"}, {45, "45s"}, {59, "59s"}, {60, "1m"}, {240, "4m"}, {3599, "59m"},
               {3600, "1h00m"}, {3725, "1h02m"}, {25 * 3600, "25h00m"}};
  for (const Case& c : cases) EXPECT_EQ(formatDuration(c.s), c.want) << c.s;
  EXPECT_EQ(countText(120, 2), "120  4m");
  EXPECT_EQ(countText(120, 5), "120  10m") << "the interval configured now";
}

TEST(StatsBars, WidthsAndColours) {
  EXPECT_EQ(barWidth(10000, 10000, 500.7f), 500);
  EXPECT_EQ(barWidth(1, 10000, 500), 2) << "never narrower than 2 px";
  EXPECT_EQ(barWidth(1, 3, 100), 33) << "truncated";
  EXPECT_EQ(barWidth(0, 0, 100), 2);
  const Color a = barColor(0), b = barColor(5), c = barColor(4);
  EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << "the sixth row has the first colour";
  EXPECT_EQ(c.r, 0xDC);
  EXPECT_EQ(c.b, 0x3C);
}

TEST(StatsPeriods, Bounds) {
  TzGuard tz("Europe/Berlin");
  const TimePoint now = LocalMidnight(2025, 3, 31) + std::chrono::hours(14) + std::chrono::milliseconds(5);
  EXPECT_EQ(periodSince(PeriodToday, now), LocalMidnight(2025, 3, 31));
  // Seven calendar days across the spring change: same clock time, 167 hours.
  EXPECT_EQ(periodSince(PeriodWeek, now), LocalMidnight(2025, 3, 24) + std::chrono::hours(14) +
                                              std::chrono::milliseconds(5));
  EXPECT_EQ(ToUnixMs(periodSince(PeriodAll, now)), -62135596800000);
}

class StatsLoad : public testing::DbTest {};

// The backlog of recognition: counted with each load, shown while it is on.
TEST_F(StatsLoad, ShotsWaitingForRecognitionAreCounted) {
  EXPECT_EQ(recognitionLine(0, true), "");
  EXPECT_EQ(recognitionLine(3, false), "");
  EXPECT_EQ(recognitionLine(3, true), "Texterkennung: 3 Aufnahmen warten");
  const int64_t sid = session("2026-01-01_00-00-00");
  for (int i = 0; i < 3; ++i) insert(sid, ToUnixMs(NowMs()) - i, "t", "code.exe");
  statsState s = newStatsState();
  load(s);
  EXPECT_EQ(s.waitingForText, 3);
  auto waiting = db::ShotsWithoutText(1);
  ASSERT_TRUE(waiting && waiting->size() == 1);
  ASSERT_TRUE(db::SaveText(waiting->front(), {}));
  s.refreshBtn.press();
  handleStatsClicks(s);
  EXPECT_EQ(s.waitingForText, 2);
  while (!pollLoad(s)) std::this_thread::yield();
}

TEST_F(StatsLoad, PeriodsListTheMostFrequentFirst) {
  const int64_t sid = session("2026-01-01_00-00-00");
  const TimePoint now = NowMs();
  const int64_t ms = ToUnixMs(now);
  for (int i = 0; i < 3; ++i) insert(sid, ms - i, "t", "code.exe");
  insert(sid, ms, "t", "");
  insert(sid, ToUnixMs(AddCalendarDays(now, -3)), "t", "old.exe");
  for (int i = 0; i < 5; ++i) insert(sid, ToUnixMs(AddCalendarDays(now, -30)) + i, "t", "ancient.exe");

  statsState s = newStatsState();
  load(s);
  ASSERT_EQ(s.loadErr, "");
  ASSERT_EQ(s.data.size(), 2u);
  EXPECT_EQ(s.data[0].ProcessName, "code.exe");
  EXPECT_EQ(s.data[0].Count, 3);
  EXPECT_EQ(s.data[1].ProcessName, "") << "an empty name is a row like any other";

  s.weekBtn.press();
  handleStatsClicks(s);
  EXPECT_EQ(s.period, PeriodWeek);
  EXPECT_TRUE(s.job.running()) << "the query runs beside the UI thread";
  while (!pollLoad(s)) std::this_thread::yield();
  EXPECT_EQ(s.data.size(), 3u);

  s.allBtn.press();
  handleStatsClicks(s);
  EXPECT_EQ(s.period, PeriodAll);
  while (!pollLoad(s)) std::this_thread::yield();
  ASSERT_EQ(s.data.size(), 4u);
  EXPECT_EQ(s.data[0].ProcessName, "ancient.exe");
}

TEST_F(StatsLoad, AClickDuringAQueryLoadsTheNewPeriodAfterIt) {
  const int64_t sid = session("2026-01-01_00-00-00");
  insert(sid, ToUnixMs(AddCalendarDays(NowMs(), -30)), "t", "ancient.exe");
  statsState s;
  s.weekBtn.press();
  handleStatsClicks(s);
  s.allBtn.press();
  handleStatsClicks(s);  // the week query may still run
  while (s.job.running() || s.reloadAfterJob) pollLoad(s);
  ASSERT_EQ(s.data.size(), 1u) << "the rows match the period shown";
}

TEST_F(StatsLoad, AnErrorKeepsTheRowsUntilALoadSucceeds) {
  const int64_t sid = session("2026-01-01_00-00-00");
  insert(sid, ToUnixMs(NowMs()), "t", "code.exe");
  statsState s;
  load(s);
  ASSERT_EQ(s.data.size(), 1u);
  db::Close();
  load(s);
  EXPECT_NE(s.loadErr, "");
  EXPECT_EQ(s.data.size(), 1u);
  ASSERT_TRUE(db::Open(dir_.str()));
  s.refreshBtn.press();
  handleStatsClicks(s);
  while (!pollLoad(s)) std::this_thread::yield();
  EXPECT_EQ(s.loadErr, "");
  EXPECT_EQ(s.data.size(), 1u);
}

TEST_F(StatsLoad, OnlyThirtyProcesses) {
  const int64_t sid = session("2026-01-01_00-00-00");
  const int64_t ms = ToUnixMs(NowMs());
  for (int p = 0; p < 31; ++p) {
    for (int i = 0; i <= p; ++i) insert(sid, ms - p * 100 - i, "t", "p" + std::to_string(p) + ".exe");
  }
  statsState s;
  load(s);
  ASSERT_EQ(s.data.size(), 30u);
  EXPECT_EQ(s.data[0].ProcessName, "p30.exe");
  EXPECT_EQ(s.data[29].ProcessName, "p1.exe");
}

}  // namespace
}  // namespace kestrune::ui
