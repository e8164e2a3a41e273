// The statistics view without a window: periods, durations, bars, colours,
// and loading from a real database, also beside the UI thread.
#include <gtest/gtest.h>

#include <thread>

#include "config/config.h"
#include "db/dbtest.h"
#include "db/text.h"
#include "db/retention.h"
#include "state/state.h"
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
  EXPECT_EQ(countText(120, 240), "120  4m");
  EXPECT_EQ(gapCap(0), std::chrono::minutes(5)) << "idle time-out off";
  EXPECT_EQ(gapCap(12), std::chrono::minutes(12));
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
  startLoad(s);  // "Aktualisieren"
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

  choosePeriod(s, PeriodWeek);
  EXPECT_EQ(s.period, PeriodWeek);
  EXPECT_TRUE(s.job.running()) << "the query runs beside the UI thread";
  while (!pollLoad(s)) std::this_thread::yield();
  EXPECT_EQ(s.data.size(), 3u);

  choosePeriod(s, PeriodAll);
  EXPECT_EQ(s.period, PeriodAll);
  while (!pollLoad(s)) std::this_thread::yield();
  ASSERT_EQ(s.data.size(), 4u);
  EXPECT_EQ(s.data[0].ProcessName, "ancient.exe");
}

TEST_F(StatsLoad, AClickDuringAQueryLoadsTheNewPeriodAfterIt) {
  const int64_t sid = session("2026-01-01_00-00-00");
  insert(sid, ToUnixMs(AddCalendarDays(NowMs(), -30)), "t", "ancient.exe");
  statsState s;
  choosePeriod(s, PeriodWeek);
  choosePeriod(s, PeriodAll);  // the week query may still run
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
  startLoad(s);  // "Aktualisieren"
  while (!pollLoad(s)) std::this_thread::yield();
  EXPECT_EQ(s.loadErr, "");
  EXPECT_EQ(s.data.size(), 1u);
}

// Each shot counts until the next one of its session, at most the idle
// time-out; the configured interval plays no part, and a program in front of
// a still screen (no shots for minutes) is counted.
TEST_F(StatsLoad, ScreenTimeIsTheGapToTheSessionsNextShot) {
  using std::chrono::minutes;
  const int64_t a = session("2026-01-01_00-00-00");
  const int64_t b = session("2026-01-02_00-00-00");
  const int64_t m0 = ToUnixMs(NowMs()) - 3600 * 1000;
  const int64_t min = 60 * 1000;
  insert(a, m0, "t", "code.exe");                      // 4 min until the next
  insert(a, m0 + 4 * min, "t", "code.exe");            // 2 s
  insert(a, m0 + 4 * min + 2000, "t", "firefox.exe");  // 50 min: capped
  insert(b, m0 + 10 * min, "t", "code.exe");           // 1 min, in session b
  insert(b, m0 + 11 * min, "t", "code.exe");           // b's last: nothing
  insert(a, m0 + 54 * min + 2000, "t", "code.exe");    // a's last: nothing

  config::Config c = config::Default();
  struct Case {
    int64_t idleMinutes, interval;
    int64_t codeSeconds, firefoxSeconds;
  } cases[] = {{0, 2, 4 * 60 + 2 + 60, 5 * 60}, {0, 5, 4 * 60 + 2 + 60, 5 * 60}, {10, 2, 4 * 60 + 2 + 60, 10 * 60}};
  for (const Case& k : cases) {
    c.IdleTimeoutMinutes = k.idleMinutes;
    c.IntervalSeconds = k.interval;
    state::SetConfig(c);
    statsState s;
    s.period = PeriodAll;
    load(s);
    ASSERT_EQ(s.data.size(), 2u);
    EXPECT_EQ(s.data[0].ProcessName, "code.exe");
    EXPECT_EQ(s.data[0].Count, 5);
    EXPECT_EQ(s.data[0].Seconds, k.codeSeconds) << k.idleMinutes << " " << k.interval;
    EXPECT_EQ(s.data[1].Seconds, k.firefoxSeconds) << k.idleMinutes << " " << k.interval;
  }
  state::SetConfig(config::Default());
}

// While the window is open the rows follow new shots (at most once per
// interval) and deletions (at once).
TEST_F(StatsLoad, FollowsNewAndDeletedShots) {
  using namespace std::chrono_literals;
  const int64_t sid = session("2026-01-01_00-00-00");
  const int64_t ms = ToUnixMs(NowMs()) - 10000;
  insert(sid, ms, "t", "code.exe");
  statsState s;
  s.period = PeriodAll;
  load(s);
  const auto t0 = std::chrono::steady_clock::time_point() + 1h;
  s.lastLoad = t0;
  EXPECT_FALSE(followStats(s, t0 + 5s, 2s)) << "nothing changed";
  insert(sid, ms + 1, "t", "code.exe");
  EXPECT_FALSE(followStats(s, t0 + 1s, 2s)) << "within the interval";
  ASSERT_TRUE(followStats(s, t0 + 2s, 2s));
  while (!pollLoad(s)) std::this_thread::yield();
  ASSERT_EQ(s.data.size(), 1u);
  EXPECT_EQ(s.data[0].Count, 2);
  s.lastLoad = t0 + 3s;
  ASSERT_TRUE(db::DeleteRange(0, ms + 1));
  ASSERT_TRUE(followStats(s, t0 + 3s, 2s)) << "a deletion at once";
  while (!pollLoad(s)) std::this_thread::yield();
  EXPECT_TRUE(s.data.empty());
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
