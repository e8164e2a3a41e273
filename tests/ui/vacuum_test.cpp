// The clean-up panel without a window: presets, range bounds, and preview,
// confirmation, deletion and compaction against a real database.
#include <gtest/gtest.h>

#include <thread>

#include "db/dbtest.h"
#include "support/tz_guard.h"
#include "ui/views/vacuum.h"

namespace kestrune::ui {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TimePoint at(int y, int mo, int d, int h = 12) { return LocalMidnight(y, mo, d) + hours(h); }

TEST(VacuumPresets, SetTheEndAndClearTheStart) {
  TzGuard tz("Europe/Berlin");
  struct Case {
    TimePoint now;
    size_t preset;
    std::string want;  // toPick, empty for none
  } cases[] = {
      {at(2025, 3, 31), 0, "2025-03-01"},
      {at(2025, 3, 31), 1, "2024-12-31"},
      {at(2024, 2, 29), 2, "2023-03-01"},  // no 29 February one year back
      {at(2025, 7, 15), 2, "2024-07-15"},
      {at(2025, 3, 31), 3, ""},
  };
  const auto& presets = vacuumPresets();
  ASSERT_EQ(presets.size(), kPresetCount);
  EXPECT_EQ(presets[0].label, "Aelter als 30 Tage");
  EXPECT_EQ(presets[1].label, "Aelter als 90 Tage");
  EXPECT_EQ(presets[2].label, "Aelter als 1 Jahr");
  EXPECT_EQ(presets[3].label, "Gesamter Zeitraum");
  for (const Case& c : cases) {
    vacuumState v;
    setDate(v.fromPick, at(2020, 1, 1));
    setDate(v.toPick, at(2020, 1, 2));
    v.fromPick.open = true;
    presets[c.preset].apply(v, c.now);
    EXPECT_FALSE(v.fromPick.hasDate) << c.preset;
    EXPECT_TRUE(v.fromPick.open) << "apply leaves the calendars";
    EXPECT_EQ(c.want.empty() ? "" : pickerLabel(v.toPick, ""), c.want) << c.preset;
    EXPECT_EQ(v.toPick.hasDate, !c.want.empty());
  }
}

TEST(VacuumRange, Bounds) {
  TzGuard tz("Europe/Berlin");
  const TimePoint now = at(2025, 3, 31, 15);
  vacuumState v;
  auto r = rangeBounds(v, now);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, 0) << "both empty: from the epoch";
  EXPECT_EQ(r->second, ToUnixMs(now)) << "to now";

  setDate(v.fromPick, at(2025, 3, 7));
  setDate(v.toPick, at(2025, 3, 7));
  r = rangeBounds(v, now);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->first, ToUnixMs(LocalMidnight(2025, 3, 7)));
  EXPECT_EQ(r->second, ToUnixMs(LocalMidnight(2025, 3, 8)) - 1) << "00:00:00.000 to 23:59:59.999";

  // The night the clocks go forward: the day has 23 hours, and the fixed
  // length reaches one hour into the next day.
  setDate(v.fromPick, at(2025, 3, 30));
  setDate(v.toPick, at(2025, 3, 30));
  r = rangeBounds(v, now);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second - r->first, 24 * 3600 * 1000 - 1);
  EXPECT_EQ(r->second, ToUnixMs(LocalMidnight(2025, 3, 31)) + 3600 * 1000 - 1);

  setDate(v.fromPick, at(2025, 3, 8));
  setDate(v.toPick, at(2025, 3, 7));
  r = rangeBounds(v, now);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "'Von' liegt nach 'Bis'");
}

TEST(VacuumTexts, Lines) {
  vacuumState v;
  v.totalCount = 1234;
  v.totalSize = 1536;
  EXPECT_EQ(totalsLine(v), "Gespeichert: 1234 Screenshots  -  2 KB");
  v.previewCount = 3;
  v.previewSize = 3 << 20;
  EXPECT_EQ(previewLine(v), "Im Bereich: 3 Screenshots  -  3.0 MB");
  EXPECT_EQ(retentionLine(14), "Automatische Loeschung: aelter als 14 Tage (taeglich)");
  EXPECT_EQ(retentionLine(0), "Automatische Loeschung: deaktiviert (siehe Einstellungen)");
}

class VacuumPanel : public testing::DbTest {
 protected:
  // Waits for the deletion or compaction the last clicks started.
  void finish(vacuumState& v) {
    while (v.busy != VacuumWork::None) {
      if (!pollWork(v)) std::this_thread::yield();
    }
  }
};

TEST_F(VacuumPanel, PreviewConfirmDelete) {
  TzGuard tz("Europe/Berlin");
  const int64_t sid = session("2025-03-01_00-00-00");
  insert(sid, ToUnixMs(at(2025, 3, 1, 0)), "a", "a.exe", {1, 2, 3, 4});
  insert(sid, ToUnixMs(at(2025, 3, 1, 23) + std::chrono::minutes(59)), "b", "a.exe", {1, 2});
  insert(sid, ToUnixMs(LocalMidnight(2025, 3, 2)), "c", "a.exe", {1});
  const TimePoint now = at(2025, 3, 31);

  vacuumState v = newVacuumState();
  EXPECT_EQ(v.totalCount, 3);
  EXPECT_EQ(v.totalSize, 7);

  v.toPick.open = true;
  applyPreset(v, 0, now);  // "Aelter als 30 Tage" on 31 March: up to 1 March
  EXPECT_FALSE(v.toPick.open) << "a preset closes the calendars";
  ASSERT_TRUE(v.previewDone);
  EXPECT_EQ(v.previewCount, 2);
  EXPECT_EQ(v.previewSize, 6);

  askDelete(v);
  EXPECT_TRUE(v.confirming);
  cancelDelete(v);
  EXPECT_FALSE(v.confirming);
  EXPECT_TRUE(v.previewDone) << "back to the preview";
  EXPECT_EQ(db::Stats()->Count, 3);

  askDelete(v);
  confirmDelete(v, now);
  const std::string busy = busyText(v);
  EXPECT_TRUE(busy == "Loesche Screenshots ... 0 von 2" || busy == "Loesche Screenshots ... 2 von 2" ||
              busy == "Komprimiere Datenbank nach dem Loeschen ...")
      << busy;
  finish(v);
  EXPECT_EQ(v.statusMsg, "2 Screenshots geloescht.");
  EXPECT_FALSE(v.statusErr);
  EXPECT_FALSE(v.previewDone);
  EXPECT_EQ(v.totalCount, 1) << "totals counted again";

  startCompaction(v);
  finish(v);
  EXPECT_EQ(v.statusMsg, "Datenbank komprimiert.");

  refreshVacuum(v);
  EXPECT_EQ(v.statusMsg, "");
  EXPECT_TRUE(v.toPick.hasDate) << "the chosen days stay";
}

TEST_F(VacuumPanel, NothingToDeleteCannotBeConfirmed) {
  vacuumState v = newVacuumState();
  applyPreset(v, 3, NowMs());
  ASSERT_TRUE(v.previewDone);
  EXPECT_EQ(v.previewCount, 0);
  askDelete(v);
  EXPECT_FALSE(v.confirming);
  confirmDelete(v, NowMs());
  EXPECT_EQ(v.busy, VacuumWork::None);
}

// "Wirklich 1 loeschen?" deletes that one: shots stored while the question
// was open stay, also those of the same moment as the newest counted one.
TEST_F(VacuumPanel, OnlyWhatThePreviewCountedGoes) {
  const int64_t sid = session("2026-01-01_00-00-00");
  const TimePoint t0 = NowMs();
  insert(sid, ToUnixMs(t0) - 1000, "a", "a.exe");
  vacuumState v = newVacuumState();
  applyPreset(v, 3, t0);
  EXPECT_EQ(v.previewCount, 1);
  insert(sid, ToUnixMs(t0) - 1000, "a on the second monitor", "a.exe");
  insert(sid, ToUnixMs(t0) + 500, "b", "a.exe");
  askDelete(v);
  confirmDelete(v, t0 + std::chrono::seconds(1));
  finish(v);
  EXPECT_EQ(v.statusMsg, "1 Screenshots geloescht. 2 seit der Vorschau aufgenommene bleiben.");
  EXPECT_EQ(db::Stats()->Count, 2);
}

// The deletion shows how far it got where it was started.
TEST(VacuumTexts, BusyShowsProgress) {
  vacuumState v;
  v.busy = VacuumWork::Delete;
  v.previewCountAsked = 19015;
  v.progress->deleted = 4096;
  EXPECT_EQ(busyText(v), "Loesche Screenshots ... 4096 von 19015");
  v.progress->compacting = true;
  EXPECT_EQ(busyText(v), "Komprimiere Datenbank nach dem Loeschen ...");
  v.busy = VacuumWork::Compact;
  EXPECT_EQ(busyText(v), "Komprimiere Datenbank ...");
  v.busy = VacuumWork::None;
  EXPECT_EQ(busyText(v), "");
}

TEST_F(VacuumPanel, TotalsFollowNewShots) {
  vacuumState v = newVacuumState();
  EXPECT_FALSE(followTotals(v));
  insert(session("2026-01-01_00-00-00"), 1000, "a", "a.exe", {1, 2, 3});
  EXPECT_TRUE(followTotals(v));
  EXPECT_EQ(v.totalCount, 1);
  EXPECT_EQ(v.totalSize, 3);
  EXPECT_FALSE(followTotals(v));
}

TEST_F(VacuumPanel, ErrorsShowInRedAndKeepTheDays) {
  TzGuard tz("Europe/Berlin");
  vacuumState v = newVacuumState();
  setDate(v.fromPick, at(2025, 3, 8));
  v.toPick.open = true;
  v.toPick.viewYear = 2025;
  v.toPick.viewMonth = 3;
  v.toPick.inited = true;
  ASSERT_TRUE(pickCell(v.toPick, 11));  // 7 March
  runPreview(v, at(2025, 3, 31));       // as a changed day does
  EXPECT_EQ(v.statusMsg, "'Von' liegt nach 'Bis'");
  EXPECT_TRUE(v.statusErr);
  EXPECT_FALSE(v.previewDone);
  EXPECT_TRUE(v.fromPick.hasDate);
  EXPECT_TRUE(v.toPick.hasDate);

  v.totalCount = 77;
  db::Close();
  loadTotals(v);
  EXPECT_EQ(v.totalCount, 77) << "a failed count is silent";
  applyPreset(v, 3, at(2025, 3, 31));
  EXPECT_TRUE(v.statusErr);
  EXPECT_NE(v.statusMsg, "");
  EXPECT_FALSE(v.previewDone);
  startCompaction(v);
  finish(v);
  EXPECT_TRUE(v.statusErr);
  ASSERT_TRUE(db::Open(dir_.str()));
  refreshVacuum(v);
  EXPECT_EQ(v.statusMsg, "");
  EXPECT_EQ(v.totalCount, 0);
}

}  // namespace
}  // namespace kestrune::ui
