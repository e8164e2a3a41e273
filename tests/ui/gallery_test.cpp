// The gallery's operations without a window: stepping, playback speeds,
// texts, zoom arithmetic, scrub seeking, month grids and day indexes, and
// loading against a real database with real JPEG rows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>

#include "db/retention.h"
#include "support/tz_guard.h"
#include "ui/uitest.h"
#include "ui/views/gallery.h"

namespace kestrune::ui {
namespace {

using namespace std::chrono_literals;
using testing::Row;
using testing::storeRows;

TimePoint local(int y, int mo, int d, int h, int mi, int s) {
  return LocalMidnight(y, mo, d) + std::chrono::hours(h) + std::chrono::minutes(mi) + std::chrono::seconds(s);
}

// A list without a database, for the arithmetic.
ShotList listOf(const std::vector<TimePoint>& times) {
  ShotList l;
  int64_t id = 1;
  for (TimePoint t : times) {
    db::Screenshot s;
    s.ID = id++;
    s.SessionName = "s";
    s.CapturedAt = t;
    l.add(s);
  }
  return l;
}

galleryState stateOf(const std::vector<TimePoint>& times, int64_t idx) {
  galleryState g;
  g.entries = listOf(times);
  g.calDayIdx = buildDayIndex(g.entries);
  g.idx = idx;
  updateDayEntries(g);
  return g;
}

TEST(GalleryStep, WrapsAroundBothEnds) {
  struct Case {
    int64_t from;
    int delta;
    int64_t want;
  } cases[] = {{0, -1, 2}, {2, 1, 0}, {1, 1, 2}, {1, -1, 0}};
  const TimePoint t = local(2026, 3, 2, 10, 0, 0);
  for (const Case& c : cases) {
    galleryState g = stateOf({t, t + 1s, t + 2s}, c.from);
    stepBy(g, c.delta);
    EXPECT_EQ(g.idx, c.want) << c.from << " by " << c.delta;
  }
  galleryState empty;
  stepBy(empty, 1);
  EXPECT_EQ(empty.idx, 0);
}

TEST(GalleryPlayback, SpeedStepsStopAtTheLimits) {
  const std::vector<int64_t> faster = {333'333'333, 222'222'222, 148'148'148, 98'765'432, 98'765'432};
  Nanos s = kStartSpeed;
  for (int64_t want : faster) EXPECT_EQ((s = fasterSpeed(s)).count(), want);
  EXPECT_EQ(fpsText(s), "10.1 fps");

  const std::vector<int64_t> slower = {750'000'000,   1'125'000'000, 1'687'500'000, 2'531'250'000,
                                       3'796'875'000, 5'000'000'000, 5'000'000'000};
  s = kStartSpeed;
  for (int64_t want : slower) EXPECT_EQ((s = slowerSpeed(s)).count(), want);
  EXPECT_EQ(fpsText(s), "0.2 fps");
  EXPECT_EQ(fpsText(kStartSpeed), "2.0 fps");
}

TEST(GalleryPlayback, StepsWhenDueAndWraps) {
  const TimePoint t = local(2026, 3, 2, 10, 0, 0);
  galleryState g = stateOf({t, t + 1s}, 1);
  const SteadyTime now{};
  togglePlay(g, now);
  EXPECT_FALSE(playbackStep(g, now + 500ms)) << "due only after the speed has passed";
  EXPECT_TRUE(playbackStep(g, now + 501ms));
  EXPECT_EQ(g.idx, 0) << "the newest wraps to the oldest";
  EXPECT_EQ(g.nextAdvance, now + 501ms + kStartSpeed);
  togglePlay(g, now);
  EXPECT_FALSE(playbackStep(g, now + 10s));

  galleryState empty;
  togglePlay(empty, now);
  EXPECT_TRUE(empty.playing) << "play switches on an empty list too";
  EXPECT_FALSE(playbackStep(empty, now + 10s));
}

TEST(GalleryTexts, TitlesAreCutAtACharacterBoundary) {
  const std::string a89(89, 'a'), a90(90, 'a');
  struct Case {
    std::string title, want;
  } cases[] = {
      {a90, a90},
      {a90 + "b", a90 + "..."},
      {a89 + "\xC3\xBC", a89 + "..."},                      // 91 bytes: the character would be split
      {std::string(88, 'a') + "\xC3\xBC", std::string(88, 'a') + "\xC3\xBC"},  // 90 bytes, whole
      {a89 + "\xC3\xBC" + "b", a89 + "..."},                  // the two-byte character spans byte 90
      {std::string(88, 'a') + "\xE2\x82\xAC" + "x", std::string(88, 'a') + "..."},  // three bytes across 90
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cutTitle(c.title), c.want) << c.title.size();
}

// Titles are kept in chunks of storage: each stays whole where one chunk
// ends and the next begins, with more shots than reserved, and one longer
// than a chunk is cut.
TEST(GalleryList, TitlesStayWholeAcrossTheirStorage) {
  ShotList l;
  l.reserve(10);
  std::vector<std::string> titles;
  for (int i = 0; i < 3000; ++i) {
    titles.push_back(fmt::format("{} Fenster {} ", std::string(static_cast<size_t>(300 + i % 211), 'x'), i) + "\u00fc");
  }
  titles.push_back(std::string(size_t{3} << 20, 't'));
  titles.push_back("Letztes Fenster");
  int64_t id = 1;
  for (const std::string& t : titles) {
    db::Screenshot s;
    s.ID = id++;
    s.SessionName = "s";
    s.ProcessName = "p";
    s.WindowTitle = t;
    l.add(s);
  }
  l.shrink();
  ASSERT_EQ(l.size(), titles.size());
  for (size_t i = 0; i + 2 < titles.size(); ++i) ASSERT_EQ(l.title(i), titles[i]) << i;
  EXPECT_EQ(l.title(titles.size() - 2), std::string(size_t{1} << 20, 't'));
  EXPECT_EQ(l.title(titles.size() - 1), "Letztes Fenster");

  // A search's older page is put before the list read so far.
  ShotList older;
  db::Screenshot first;
  first.ID = 0;
  first.SessionName = "s";
  first.ProcessName = "q";
  first.WindowTitle = "Erstes Fenster";
  older.add(first);
  older.append(l);
  ASSERT_EQ(older.size(), titles.size() + 1);
  EXPECT_EQ(older.title(0), "Erstes Fenster");
  EXPECT_EQ(older.process(0), "q");
  for (size_t i = 0; i + 2 < titles.size(); ++i) ASSERT_EQ(older.title(i + 1), titles[i]) << i;
  EXPECT_EQ(older.title(titles.size()), "Letztes Fenster");
  EXPECT_EQ(older.process(titles.size()), "p");
}

TEST(GalleryTexts, InfoLines) {
  TzGuard tz("UTC");
  galleryState g;
  EXPECT_EQ(infoLine(g), "Keine Screenshots - Aktualisieren druecken");
  EXPECT_EQ(infoLine2(g), "");
  g.entries.add(db::Screenshot{.ID = 7,
                               .SessionName = "2026-03-02_09-00-00",
                               .CapturedAt = local(2026, 3, 2, 9, 5, 7),
                               .WindowTitle = "Bericht.docx",
                               .ProcessName = "WINWORD.EXE"});
  EXPECT_EQ(infoLine(g), "[1 / 1]   2026-03-02  09:05:07   Sitzung: 2026-03-02_09-00-00");
  EXPECT_EQ(infoLine2(g), "WINWORD.EXE  -  Bericht.docx");
  g.zoom = 1.24f;
  EXPECT_EQ(infoLine(g), "[1 / 1]   2026-03-02  09:05:07   Sitzung: 2026-03-02_09-00-00   Zoom: 124%");
}

TEST(GalleryZoom, NotchesStopAtTheLimits) {
  struct Case {
    int notches;  // positive: away from the user
    float want;
  } cases[] = {{1, 1.24f}, {13, 16.386f}, {14, 20.0f}, {20, 20.0f}, {-1, 0.76f}, {-8, 0.1113f}, {-9, 0.1f}};
  for (const Case& c : cases) {
    galleryState g;
    g.imgW = 1920;
    g.imgH = 1080;
    for (int i = 0; i < std::abs(c.notches); ++i) zoomAt(g, 800, 600, 400, 300, c.notches > 0 ? -120.f : 120.f);
    EXPECT_NEAR(g.zoom, c.want, 0.001f) << c.notches;
  }
  galleryState none;  // no image: the wheel changes nothing
  zoomAt(none, 800, 600, 10, 10, -120);
  EXPECT_EQ(none.zoom, 1.0f);
}

TEST(GalleryZoom, ThePointUnderThePointerStays) {
  const float aw = 1000, ah = 600;
  galleryState g;
  g.imgW = 1920;
  g.imgH = 1080;
  g.panX = 37;
  g.panY = -12;
  // The image point under (px, py), in image pixels.
  auto imagePoint = [&](float px, float py) {
    const float s = fitScale(aw, ah, 1920, 1080) * g.zoom;
    const float ox = (aw - 1920 * s) / 2 + g.panX, oy = (ah - 1080 * s) / 2 + g.panY;
    return std::pair{(px - ox) / s, (py - oy) / s};
  };
  const float s1 = fitScale(aw, ah, 1920, 1080);
  const float cornerX = (aw - 1920 * s1) / 2 + g.panX, cornerY = (ah - 1080 * s1) / 2 + g.panY;
  for (float dy : {-120.f, -120.f, 360.f, -35.f}) {
    const auto before = imagePoint(cornerX, cornerY);
    zoomAt(g, aw, ah, cornerX, cornerY, dy);
    const auto after = imagePoint(cornerX, cornerY);
    EXPECT_NEAR(after.first, before.first, 0.01f);
    EXPECT_NEAR(after.second, before.second, 0.01f);
  }
}

TEST(GalleryZoom, DragFollowsThePointer) {
  galleryState g;
  dragBegin(g, 100, 100);
  dragMove(g, 130, 90);
  EXPECT_EQ(g.panX, 30);
  EXPECT_EQ(g.panY, -10);
  dragEnd(g);
  dragMove(g, 500, 500);
  EXPECT_EQ(g.panX, 30) << "no drag after the release";
}

TEST(ScrubBar, SeeksTheNearestShotOfTheDay) {
  const TimePoint t = local(2026, 3, 2, 10, 0, 0);
  // Axis 100 px from x = 4; shots at 0, 10 and 30 s of a 40 s day.
  const std::vector<TimePoint> times = {t, t + 10s, t + 30s, t + 40s};
  struct Case {
    float x;
    int64_t want;
  } cases[] = {
      {0, 0},      // left of the axis: the first shot
      {104, 3},    // the end of the axis: the last
      {500, 3},    // dragged past the end
      {16.5, 0},   // 5 s: exactly halfway between 0 s and 10 s, the earlier wins
      {17, 1},     // just past halfway
      {54, 1},     // 20 s: halfway between 10 s and 30 s
      {80, 2},
  };
  for (const Case& c : cases) {
    galleryState g = stateOf(times, 3);
    EXPECT_EQ(scrubNearest(g, c.x, 100), c.want) << c.x;
  }
  galleryState g = stateOf(times, 3);
  EXPECT_EQ(scrubPos(g, 0, 100), 0);
  EXPECT_EQ(scrubPos(g, 1, 100), 25);
  EXPECT_EQ(scrubPos(g, 3, 100), 100);
}

// The bar's colours: the day's programs by number of shots, equal counts by
// name, the first five ranked, the rest together.
TEST(ScrubBar, RanksTheDaysProgramsByShots) {
  const TimePoint t = local(2026, 3, 2, 10, 0, 0);
  const std::vector<std::string> procs = {"b", "a", "c", "c", "d", "e", "f", "f", "f", "g", "a", "b"};
  galleryState g;
  for (size_t i = 0; i < procs.size(); ++i) {
    db::Screenshot s;
    s.ID = static_cast<int64_t>(i) + 1;
    s.CapturedAt = t + std::chrono::seconds(i);
    s.ProcessName = procs[i];
    g.entries.add(s);
  }
  db::Screenshot other;  // another day counts nothing
  other.ID = 99;
  other.CapturedAt = t + 24h;
  other.ProcessName = "g";
  g.entries.add(other);
  g.idx = 0;
  updateDayEntries(g);
  ASSERT_EQ(g.dayEntries.size(), procs.size());
  // f 3; a, b, c 2 each (by name); then d, e, g 1 each: d is fifth.
  EXPECT_EQ(scrubRanks(g), (std::vector<int>{2, 1, 3, 3, 4, -1, 0, 0, 0, -1, 1, 2}));
  EXPECT_EQ(clockText(g, 3), "10:00:03");
}

TEST(ScrubBar, NothingToSeekOnADayWithoutSpan) {
  const TimePoint t = local(2026, 3, 2, 10, 0, 0);
  const TimePoint other = local(2026, 3, 3, 10, 0, 0);
  galleryState single = stateOf({t, other}, 1);  // one shot on the shown day
  EXPECT_EQ(single.dayEntries.size(), 1u);
  EXPECT_EQ(scrubNearest(single, 50, 100), -1);
  galleryState same = stateOf({t, t, t}, 1);  // equal times
  EXPECT_EQ(scrubNearest(same, 50, 100), -1);
  EXPECT_EQ(scrubPos(same, 0, 100), -1);
  galleryState empty;
  EXPECT_FALSE(scrubSeek(empty, 50, 100));
}

TEST(Calendar, MonthGrids) {
  struct Case {
    int year, month, offset, days;
  } cases[] = {
      {2024, 1, 0, 31},   // starts on a Monday
      {2023, 10, 6, 31},  // starts on a Sunday: six blank cells, and a sixth row
      {2022, 10, 5, 31},  // a Saturday
      {2024, 2, 3, 29},   // leap February
      {2023, 2, 2, 28},
      {2000, 2, 1, 29},
      {1900, 2, 3, 28},
      {2026, 12, 1, 31},
  };
  for (const Case& c : cases) {
    const MonthGrid m = monthGrid(c.year, c.month);
    EXPECT_EQ(m.offset, c.offset) << c.year << "-" << c.month;
    EXPECT_EQ(m.days, c.days) << c.year << "-" << c.month;
  }
}

TEST(Calendar, PagingAcrossTheYear) {
  galleryState g;
  g.calYear = 2026;
  g.calMonth = 1;
  calPage(g, -1);
  EXPECT_EQ(std::pair(g.calYear, g.calMonth), std::pair(2025, 12));
  calPage(g, 1);
  calPage(g, 11);
  EXPECT_EQ(std::pair(g.calYear, g.calMonth), std::pair(2026, 12));
  calPage(g, 1);
  EXPECT_EQ(std::pair(g.calYear, g.calMonth), std::pair(2027, 1));
}

TEST(DayIndex, LocalDaysAcrossClockChanges) {
  TzGuard tz("Europe/Berlin");
  // The nights the clocks go back (2026-10-25) and forward (2026-03-29).
  const std::vector<TimePoint> times = {
      local(2026, 3, 28, 23, 59, 59), local(2026, 3, 29, 0, 0, 1), local(2026, 3, 29, 3, 30, 0),
      local(2026, 10, 24, 23, 59, 0), local(2026, 10, 25, 0, 0, 1), local(2026, 10, 25, 2, 30, 0),
      local(2026, 10, 25, 23, 59, 59), local(2026, 10, 26, 0, 0, 0),
  };
  const ShotList list = listOf(times);
  const auto index = buildDayIndex(list);
  std::vector<std::pair<std::string, int64_t>> got;
  for (auto [day, i] : index) got.emplace_back(FormatDay(day), i);
  const std::vector<std::pair<std::string, int64_t>> want = {
      {"2026-03-28", 0}, {"2026-03-29", 1}, {"2026-10-24", 3}, {"2026-10-25", 4}, {"2026-10-26", 7}};
  EXPECT_EQ(got, want);

  galleryState g = stateOf(times, 5);
  EXPECT_EQ(g.dayEntries, (std::vector<int64_t>{4, 5, 6}));
}

// With a real database: loading, searching, refreshing and the calendar.
class GalleryDb : public ::testing::Test {
 protected:
  void SetUp() override {
    t_ = local(2026, 3, 2, 9, 0, 0);
    storeRows(dir_.str(), {
                              {t_, "Posteingang - Mail"},
                              {t_ + 1min, "Bericht.docx - Word", "WINWORD.EXE"},
                              {t_ + 2min, "Mail lesen"},
                              {t_ + 24h, "Bericht final - Word", "WINWORD.EXE"},
                              {t_ + 24h + 1min, "Terminal"},
                          });
  }
  void TearDown() override { db::Close(); }
  testing::TempDir dir_;
  TimePoint t_;
};

TEST_F(GalleryDb, OpensOnTheNewestShotAndLoadsIt) {
  galleryState g = newGalleryState();
  ASSERT_EQ(g.entries.size(), 5u);
  EXPECT_EQ(g.idx, 4);
  loadCurrent(g);
  EXPECT_EQ(g.loadErr, "");
  EXPECT_EQ(g.imgW, 32);
  EXPECT_EQ(g.imgH, 16);
  EXPECT_EQ(g.img.pixels.size(), 32u * 16 * 4);
  EXPECT_EQ(g.dayEntries, (std::vector<int64_t>{3, 4}));
  EXPECT_EQ(g.calDayIdx.size(), 2u);
}

TEST_F(GalleryDb, SearchClampsTheSelection) {
  galleryState g = newGalleryState();
  loadCurrent(g);
  g.searchText = "Word";
  applySearch(g);
  ASSERT_EQ(g.entries.size(), 2u);
  EXPECT_EQ(g.idx, 1) << "clamped to the newest match";
  EXPECT_EQ(g.entries.title(1), "Bericht final - Word");
  g.searchText = "WINWORD";  // the process name matches too
  applySearch(g);
  EXPECT_EQ(g.entries.size(), 2u);
  EXPECT_EQ(g.idx, 1) << "the same position stays selected";
  g.searchText = "nichts davon";
  applySearch(g);
  EXPECT_TRUE(g.entries.empty());
  EXPECT_EQ(g.idx, 0);
  EXPECT_EQ(infoLine(g), "Keine Screenshots - Aktualisieren druecken");
  g.searchText = "";
  applySearch(g);
  EXPECT_EQ(g.entries.size(), 5u);
  EXPECT_EQ(g.idx, 0) << "back to the full list at the oldest shot";
}

// Clearing the search brings back the full list kept from before it, unless
// shots were stored or deleted meanwhile.
TEST_F(GalleryDb, ClearingTheSearchTakesBackTheKeptFullList) {
  galleryState g = newGalleryState();
  g.searchText = "Word";
  applySearch(g);
  ASSERT_EQ(g.entries.size(), 2u);
  db::Close();  // the full list now comes from memory or not at all
  g.searchText = "";
  applySearch(g);
  ASSERT_EQ(g.entries.size(), 5u);
  EXPECT_EQ(g.calDayIdx.size(), 2u);
  ASSERT_TRUE(db::Open(dir_.str()));

  g.searchText = "Mail";
  applySearch(g);
  ASSERT_TRUE(db::Insert({.SessionID = 1, .CapturedAt = t_ + 48h, .WindowTitle = "Neu", .ProcessName = "x", .Width = 32,
                          .Height = 16, .Jpeg = testing::solidJpeg(32, 16, 1)}));
  g.searchText = "";
  applySearch(g);
  EXPECT_EQ(g.entries.size(), 6u) << "a shot stored during the search is in the list";
}

// What was stored during a search is taken into the kept full list: newer
// shots are appended, and a shot of an earlier time or a deletion brings a
// new read, so the list always equals a fresh one.
TEST_F(GalleryDb, ClearingTheSearchTakesInWhatWasStoredMeanwhile) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> stored;  // after t_
    bool deleteOne;
  } cases[] = {
      {"newer shots, one of them on a new day", {48h, 48h, 48h + 1s}, false},
      {"a shot of an earlier time", {48h, 30min}, false},
      {"a deletion", {48h}, true},
  };
  for (const Case& c : cases) {
    galleryState g = newGalleryState();
    g.searchText = "Word";
    applySearch(g);
    for (const auto at : c.stored) {
      ASSERT_TRUE(db::Insert({.SessionID = 1, .CapturedAt = t_ + at, .WindowTitle = "Neu", .ProcessName = "x",
                              .Width = 32, .Height = 16, .Jpeg = testing::solidJpeg(32, 16, 1)}));
    }
    if (c.deleteOne) {
      ASSERT_TRUE(db::DeleteRange(ToUnixMs(t_), ToUnixMs(t_)));
    }
    g.searchText = "";
    applySearch(g);
    auto fresh = LoadShots("");
    ASSERT_TRUE(fresh);
    ASSERT_EQ(g.entries.size(), fresh->size()) << c.name;
    for (size_t i = 0; i < fresh->size(); ++i) {
      EXPECT_EQ(g.entries.id(i), fresh->id(i)) << c.name << " " << i;
      EXPECT_EQ(g.entries.title(i), fresh->title(i)) << c.name << " " << i;
    }
    EXPECT_EQ(g.calDayIdx, buildDayIndex(*fresh)) << c.name;
    EXPECT_EQ(g.seen, db::Changes()) << c.name;
    // Leaves the file as it was for the next case.
    (void)db::DeleteRange(ToUnixMs(t_ + 3min), ToUnixMs(t_ + 23h));
    (void)db::DeleteRange(ToUnixMs(t_ + 25h), ToUnixMs(t_ + 72h));
  }
}

TEST_F(GalleryDb, ZoomResetsOnlyForAnotherShot) {
  galleryState g = newGalleryState();
  loadCurrent(g);
  zoomAt(g, 320, 160, 10, 10, -120);
  const uint64_t version = g.imgVersion;
  refresh(g);
  EXPECT_FLOAT_EQ(g.zoom, 1.24f) << "a refresh with the same shot keeps zoom";
  EXPECT_EQ(g.imgVersion, version) << "and decodes nothing";
  stepBy(g, -1);
  EXPECT_EQ(g.zoom, 1.0f);
  EXPECT_EQ(g.panX, 0.0f);
  EXPECT_EQ(g.imgVersion, version + 1);
}

TEST_F(GalleryDb, RefreshPicksUpNewShotsAndKeepsThePosition) {
  galleryState g = newGalleryState();
  stepBy(g, -2);
  ASSERT_TRUE(db::Insert({.SessionID = 1, .CapturedAt = t_ + 48h, .WindowTitle = "Neu", .ProcessName = "x", .Width = 32,
                          .Height = 16, .Jpeg = testing::solidJpeg(32, 16, 1)}));
  refresh(g);
  EXPECT_EQ(g.entries.size(), 6u);
  EXPECT_EQ(g.idx, 2);
}

// The open window follows the database: deletions at once, new shots at most
// once per interval; the shown shot stays unless the newest was shown.
TEST_F(GalleryDb, FollowsNewAndDeletedShots) {
  const auto insertAt = [&](TimePoint at) {
    ASSERT_TRUE(db::Insert({.SessionID = 1, .CapturedAt = at, .WindowTitle = "Neu", .ProcessName = "x", .Width = 32,
                            .Height = 16, .Jpeg = testing::solidJpeg(32, 16, 1)}));
  };
  const SteadyTime t0 = SteadyTime() + 1h;
  const Nanos interval = 2s;
  galleryState newest = newGalleryState();
  galleryState older = newGalleryState();
  loadCurrent(newest);
  stepBy(older, -3);  // the second shot of 2 March
  EXPECT_FALSE(followChanges(newest, t0, interval)) << "nothing changed";
  EXPECT_EQ(followDue(newest, t0, interval), std::nullopt);

  insertAt(t_ + 48h);
  for (galleryState* g : {&newest, &older}) ASSERT_TRUE(followChanges(*g, t0, interval));
  EXPECT_EQ(newest.entries.size(), 6u);
  EXPECT_EQ(newest.idx, 5) << "the newest was shown: the newest is shown";
  EXPECT_EQ(newest.entries.title(5), "Neu");
  EXPECT_EQ(newest.loadErr, "");
  EXPECT_EQ(older.idx, 1) << "another shot stays shown";

  insertAt(t_ + 49h);
  EXPECT_FALSE(followChanges(newest, t0 + 1s, interval)) << "at most once per interval";
  EXPECT_EQ(followDue(newest, t0 + 1s, interval), Nanos(1s));
  EXPECT_TRUE(followChanges(newest, t0 + 2s, interval));
  EXPECT_EQ(newest.entries.size(), 7u);
  EXPECT_EQ(newest.idx, 6);

  // A day deleted (range, storage limit or retention): gone at once, also
  // within the interval, and the shown shot of that day gives way to its
  // neighbour instead of an error.
  ASSERT_EQ(*db::DeleteRange(ToUnixMs(t_), ToUnixMs(t_ + 2min)), 3);
  EXPECT_TRUE(followChanges(older, t0 + 1s, interval));
  ASSERT_EQ(older.entries.size(), 4u);
  EXPECT_EQ(older.idx, 0);
  EXPECT_EQ(older.entries.title(0), "Bericht final - Word");
  EXPECT_EQ(older.loadErr, "");
  EXPECT_EQ(older.calDayIdx.count(DayFromCivil(2026, 3, 2)), 0u) << "the day leaves the calendar";
}

std::vector<std::string> titlesOf(const ShotList& l) {
  std::vector<std::string> out;
  for (size_t i = 0; i < l.size(); ++i) out.emplace_back(l.title(i));
  return out;
}

// The list equals the one read at once for its search, with its day index.
void expectWholeList(const galleryState& g) {
  auto whole = LoadShots(g.lastQuery);
  ASSERT_TRUE(whole);
  EXPECT_FALSE(g.more);
  EXPECT_EQ(titlesOf(g.entries), titlesOf(*whole));
  for (size_t i = 0; i < whole->size() && i < g.entries.size(); ++i) EXPECT_EQ(g.entries.id(i), whole->id(i)) << i;
  EXPECT_EQ(g.calDayIdx, buildDayIndex(*whole));
}

// A search shows its newest matches at once and reads the older ones a page
// at a time; the shown shot stays while they come in before it.
TEST_F(GalleryDb, SearchShowsItsNewestMatchesFirstAndReadsTheRestInPages) {
  galleryState g = newGalleryState();
  g.paging.rows = 1;  // each page looks at one shot
  g.searchText = "Word";
  applySearch(g);
  EXPECT_TRUE(g.entries.empty()) << "the newest shot does not match";
  ASSERT_TRUE(g.more);
  EXPECT_EQ(infoLine(g), "Suche laeuft ...");
  ASSERT_TRUE(readMore(g, g.paging.page));
  ASSERT_EQ(titlesOf(g.entries), std::vector<std::string>{"Bericht final - Word"});
  EXPECT_EQ(g.idx, 0);
  EXPECT_EQ(g.loaded, g.entries.id(0)) << "the first match is shown";
  EXPECT_TRUE(infoLine(g).starts_with("[? / 1+]   2026-03-03")) << infoLine(g);
  while (readMore(g, g.paging.page)) {
  }
  expectWholeList(g);
  EXPECT_EQ(g.idx, 1) << "the shown shot stays";
  EXPECT_EQ(g.dayEntries, std::vector<int64_t>{1});
  EXPECT_TRUE(infoLine(g).starts_with("[2 / 2]   2026-03-03")) << infoLine(g);
  EXPECT_FALSE(readMore(g, g.paging.page)) << "nothing more to read";

  // Not at the newest, the position is kept in the whole list: read at once.
  g.searchText = "";
  applySearch(g);
  selectShot(g, 0);
  g.searchText = "Mail";
  applySearch(g);
  EXPECT_FALSE(g.more);
  EXPECT_EQ(g.idx, 0);
  expectWholeList(g);
}

// A step beyond the matches read so far reads the rest first.
TEST_F(GalleryDb, StepsBeyondTheMatchesReadSoFarReadTheRest) {
  struct Case {
    const char* name;
    const char* search;
    std::function<void(galleryState&)> step;
    const char* shown;
  };
  const Case cases[] = {
      {"<", "Word", [](galleryState& g) { stepBy(g, -1); }, "Bericht.docx - Word"},
      {"> wraps to the oldest", "Word", [](galleryState& g) { stepBy(g, 1); }, "Bericht.docx - Word"},
      {"playback wraps to the oldest", "Word",
       [](galleryState& g) {
         togglePlay(g, SteadyTime());
         playbackStep(g, SteadyTime() + 1s);
       },
       "Bericht.docx - Word"},
      {"the first of the day", "Mail", [](galleryState& g) { firstOfDay(g); }, "Posteingang - Mail"},
      {"a day in the calendar", "Mail", [](galleryState& g) { calDayClick(g, 2); }, "Posteingang - Mail"},
  };
  for (const Case& c : cases) {
    galleryState g = newGalleryState();
    g.calYear = 2026;
    g.calMonth = 3;
    g.paging.rows = 3;  // the three newest shots: one match of each search
    g.searchText = c.search;
    applySearch(g);
    ASSERT_TRUE(g.more) << c.name;
    ASSERT_EQ(g.entries.size(), 1u) << c.name;
    c.step(g);
    expectWholeList(g);
    ASSERT_TRUE(g.idx >= 0 && g.idx < static_cast<int64_t>(g.entries.size())) << c.name;
    EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), c.shown) << c.name;
  }
}

// Shots stored while a search is shown come in when they match, also while
// its older matches are still being read; a shot whose text was recognised
// after it came in is taken in with the next shot; a shot of an earlier
// time or a deletion reads the list again.
TEST_F(GalleryDb, ShotsStoredOrDeletedWhileASearchIsShown) {
  const auto store = [&](TimePoint at, const char* title) {
    auto id = db::Insert({.SessionID = 1, .CapturedAt = at, .WindowTitle = title, .ProcessName = "x", .Width = 32,
                          .Height = 16, .Jpeg = testing::solidJpeg(32, 16, 1)});
    EXPECT_TRUE(id);
    return id.value_or(0);
  };
  const Nanos interval = 2s;
  SteadyTime now = SteadyTime() + 1h;
  galleryState g = newGalleryState();
  g.paging.rows = 2;
  g.searchText = "Word";
  applySearch(g);
  ASSERT_TRUE(g.more);
  store(t_ + 48h, "Neu - Word");
  const int64_t later = store(t_ + 48h + 1s, "Anderes");
  ASSERT_TRUE(followChanges(g, now, interval));
  EXPECT_EQ(titlesOf(g.entries), (std::vector<std::string>{"Bericht final - Word", "Neu - Word"}));
  EXPECT_EQ(g.idx, 1) << "the newest was shown: the newest is shown";
  EXPECT_TRUE(g.more) << "the older matches are still to come";
  readAll(g);
  expectWholeList(g);
  EXPECT_EQ(g.idx, 2);
  EXPECT_EQ(g.seen, db::Changes());

  ASSERT_TRUE(db::SaveText(later, {.Text = "im Word-Dokument", .Words = {}}));
  store(t_ + 48h + 2s, "Noch eins");
  ASSERT_TRUE(followChanges(g, now += interval, interval));
  EXPECT_EQ(g.entries.title(g.entries.size() - 1), "Anderes") << "found by its text";
  expectWholeList(g);
  EXPECT_EQ(g.idx, 3);

  stepBy(g, -2);  // Bericht final - Word
  store(t_ + 30min, "Frueh - Word");
  ASSERT_TRUE(followChanges(g, now += interval, interval));
  EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), "Bericht final - Word") << "the shown shot stays";
  readAll(g);
  expectWholeList(g);
  EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), "Bericht final - Word");

  ASSERT_EQ(*db::DeleteRange(ToUnixMs(t_ + 24h), ToUnixMs(t_ + 24h)), 1);
  ASSERT_TRUE(followChanges(g, now, interval));
  EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), "Neu - Word") << "its neighbour takes its place";
  readAll(g);
  expectWholeList(g);
  EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), "Neu - Word");
  EXPECT_EQ(g.loadErr, "");
}

TEST_F(GalleryDb, AShotDeletedMeanwhileSaysSoInGerman) {
  galleryState g = newGalleryState();
  ASSERT_EQ(*db::DeleteRange(ToUnixMs(t_ + 24h + 1min), ToUnixMs(t_ + 24h + 1min)), 1);
  loadCurrent(g);
  EXPECT_EQ(g.loadErr, "Screenshot nicht mehr vorhanden (geloescht)");
}

TEST_F(GalleryDb, CalendarDayClickSelectsTheEarliestShot) {
  galleryState g = newGalleryState();
  stepBy(g, -2);  // the last shot of 2 March
  ASSERT_EQ(g.idx, 2);
  g.calYear = 2026;
  g.calMonth = 3;
  calDayClick(g, 3);
  EXPECT_EQ(g.idx, 3);
  calDayClick(g, 2);
  EXPECT_EQ(g.idx, 0) << "the earliest of the day, not the one shown before";
  calDayClick(g, 4);
  EXPECT_EQ(g.idx, 0) << "a day without shots does nothing";
  g.searchText = "Mail";
  applySearch(g);
  calDayClick(g, 2);
  EXPECT_EQ(g.entries.title(static_cast<size_t>(g.idx)), "Posteingang - Mail");
  EXPECT_EQ(g.calDayIdx.size(), 1u) << "only days with matches";
}

// The keyboard's jumps over three days (the middle one without shots) and
// runs of programs: a a b b a | c c | - | a.
TEST(GalleryKeys, JumpsToDayEndsProgramChangesDaysAndTheNewest) {
  const TimePoint d1 = local(2026, 3, 31, 9, 0, 0), d2 = local(2026, 4, 1, 9, 0, 0), d3 = local(2026, 4, 3, 9, 0, 0);
  const std::vector<std::pair<TimePoint, const char*>> rows = {
      {d1, "a"}, {d1 + 1s, "a"}, {d1 + 2s, "b"}, {d1 + 3s, "b"}, {d1 + 4s, "a"}, {d2, "c"}, {d2 + 1s, "c"}, {d3, "a"}};
  auto at = [&](int64_t idx) {
    galleryState g;
    int64_t id = 1;
    for (const auto& [t, process] : rows) {
      db::Screenshot s;
      s.ID = id++;
      s.SessionName = "s";
      s.ProcessName = process;
      s.CapturedAt = t;
      g.entries.add(s);
    }
    g.calDayIdx = buildDayIndex(g.entries);
    g.idx = idx;
    updateDayEntries(g);
    return g;
  };
  struct Case {
    const char* key;
    void (*act)(galleryState&);
    int64_t from, want;
  } cases[] = {
      {"Home", firstOfDay, 3, 0},
      {"End", lastOfDay, 1, 4},
      {"End on the last day", lastOfDay, 7, 7},
      {"Alt+Left inside a run", [](galleryState& g) { programChange(g, -1); }, 3, 2},
      {"Alt+Left at a run's start", [](galleryState& g) { programChange(g, -1); }, 2, 0},
      {"Alt+Left at the start", [](galleryState& g) { programChange(g, -1); }, 0, 0},
      {"Alt+Left across days", [](galleryState& g) { programChange(g, -1); }, 6, 5},
      {"Alt+Right", [](galleryState& g) { programChange(g, 1); }, 0, 2},
      {"Alt+Right inside a run", [](galleryState& g) { programChange(g, 1); }, 2, 4},
      {"Alt+Right to the next day's program", [](galleryState& g) { programChange(g, 1); }, 4, 5},
      {"Alt+Right at the end", [](galleryState& g) { programChange(g, 1); }, 7, 7},
      {"PageDown", [](galleryState& g) { stepDay(g, 1); }, 3, 5},
      {"PageDown over a day without shots", [](galleryState& g) { stepDay(g, 1); }, 6, 7},
      {"PageDown on the last day", [](galleryState& g) { stepDay(g, 1); }, 7, 7},
      {"PageUp", [](galleryState& g) { stepDay(g, -1); }, 7, 5},
      {"PageUp to the day's first shot", [](galleryState& g) { stepDay(g, -1); }, 6, 0},
      {"PageUp on the first day", [](galleryState& g) { stepDay(g, -1); }, 2, 2},
      {"N", showNewest, 1, 7},
  };
  for (const Case& c : cases) {
    galleryState g = at(c.from);
    c.act(g);
    EXPECT_EQ(g.idx, c.want) << c.key << " from " << c.from;
    EXPECT_EQ(g.dayEntries.empty(), false) << c.key;
  }
  // A day step shows the new day's month in the calendar.
  galleryState g = at(3);
  g.calYear = 2026;
  g.calMonth = 3;
  stepDay(g, 1);
  EXPECT_EQ(g.calMonth, 4);
  galleryState empty;
  firstOfDay(empty);
  programChange(empty, 1);
  stepDay(empty, -1);
  showNewest(empty);
  EXPECT_EQ(empty.idx, 0);
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GallerySave, FileNamesFromTheCaptureTime) {
  const TimePoint t = local(2026, 12, 17, 14, 3, 22) + 250ms;
  EXPECT_EQ(shotFileName(t, 1), "kestrune-2026-12-17_14-03-22.jpg");
  EXPECT_EQ(shotFileName(t, 2), "kestrune-2026-12-17_14-03-22-2.jpg");
  EXPECT_EQ(shotFileName(local(2026, 1, 2, 3, 4, 5), 11), "kestrune-2026-01-02_03-04-05-11.jpg");
}

// The stored bytes, unchanged, in a private file; a second save of the same
// shot takes the next free name, never over the first.
TEST_F(GalleryDb, SavingTheShownShotWritesItsJpegUnderAFreeName) {
  galleryState g = newGalleryState();
  stepBy(g, -1);  // 3 March 09:00
  const std::string out = dir_.str() + "/saved";
  auto first = saveShownShot(g, out);
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(*first, std::filesystem::absolute(out + "/kestrune-2026-03-03_09-00-00.jpg").lexically_normal().string());
  auto stored = db::LoadJPEG(g.entries.id(static_cast<size_t>(g.idx)));
  ASSERT_TRUE(stored);
  EXPECT_EQ(contents(*first), std::string(stored->begin(), stored->end()));
  EXPECT_EQ(std::filesystem::status(*first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  auto second = saveShownShot(g, out);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::filesystem::path(*second).filename(), "kestrune-2026-03-03_09-00-00-2.jpg");
  EXPECT_EQ(contents(*first), contents(*second));

  // A shot deleted meanwhile says so and writes nothing.
  ASSERT_TRUE(db::DeleteRange(0, INT64_MAX));
  stepBy(g, -1);
  auto gone = saveShownShot(g, out);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().text(), kShotGone);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 2);
}

TEST(GalleryHits, WordMatchesAPartOfTheSearch) {
  struct Case {
    const char* word;
    const char* search;
    bool want;
  };
  const Case cases[] = {
      {"Systemeinstellungen", "einstellung", true},
      {"SYSTEMEINSTELLUNGEN", "Einstellung", true},
      {"M\xc3\xbcller", "muller", true},
      {"Rechnung", "Rechnung 4711", true},  // a word of a longer search
      {"4711", "Rechnung 4711", true},
      {"Mahnung", "Rechnung 4711", false},
      {"4711,", "4711", true},
      {"", "x", false},
      {"Datei", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(wordMatches(c.word, c.search), c.want) << c.word << " / " << c.search;
}

// The shown shot's words that the search found are kept for the outline;
// stepping through the narrowed list takes each hit's own words.
TEST_F(GalleryDb, SearchOutlinesTheWordsFoundInTheShownShot) {
  galleryState g = newGalleryState();
  const int64_t report = g.entries.id(1), terminal = g.entries.id(4);
  ASSERT_TRUE(db::SaveText(report, {.Text = "Rechnung 4711\nSystemeinstellungen",
                                    .Words = {{"Rechnung", 0.1f, 0.1f, 0.2f, 0.05f},
                                              {"4711", 0.35f, 0.1f, 0.1f, 0.05f},
                                              {"Systemeinstellungen", 0.1f, 0.2f, 0.4f, 0.05f}}}));
  ASSERT_TRUE(db::SaveText(terminal, {.Text = "$ grep Einstellung log",
                                      .Words = {{"$", 0, 0, 0.01f, 0.05f},
                                                {"grep", 0.02f, 0, 0.05f, 0.05f},
                                                {"Einstellung", 0.08f, 0, 0.2f, 0.05f},
                                                {"log", 0.3f, 0, 0.05f, 0.05f}}}));
  loadCurrent(g);
  EXPECT_TRUE(g.hits.empty()) << "no search, no outline";

  g.searchText = "EINSTELLUNG";
  applySearch(g);
  ASSERT_EQ(g.entries.size(), 2u) << "the two shots that showed the word";
  ASSERT_EQ(g.entries.id(static_cast<size_t>(g.idx)), terminal);
  ASSERT_EQ(g.hits.size(), 1u);
  EXPECT_EQ(g.hits[0].Text, "Einstellung");
  EXPECT_NEAR(g.hits[0].X, 0.08f, 1e-4);
  stepBy(g, 1);  // wraps to the first hit
  ASSERT_EQ(g.entries.id(static_cast<size_t>(g.idx)), report);
  ASSERT_EQ(g.hits.size(), 1u);
  EXPECT_EQ(g.hits[0].Text, "Systemeinstellungen");

  g.searchText = "rechnung 4711";
  applySearch(g);
  ASSERT_EQ(g.entries.id(static_cast<size_t>(g.idx)), report);
  ASSERT_EQ(g.hits.size(), 2u);
  EXPECT_EQ(g.hits[1].Text, "4711");

  g.searchText = "Word";  // found by the title only: nothing to outline
  applySearch(g);
  ASSERT_EQ(g.entries.id(static_cast<size_t>(g.idx)), report);
  EXPECT_TRUE(g.hits.empty());
  g.searchText = "";
  applySearch(g);
  EXPECT_TRUE(g.hits.empty());
}

TEST_F(GalleryDb, AShotThatDoesNotDecodeShowsItsErrorAndTheNextLoads) {
  const std::vector<uint8_t> broken = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0};
  ASSERT_TRUE(db::Insert({.SessionID = 1, .CapturedAt = t_ + 72h, .WindowTitle = "Kaputt", .ProcessName = "x",
                          .Width = 32, .Height = 16, .Jpeg = broken}));
  galleryState g = newGalleryState();
  loadCurrent(g);
  EXPECT_NE(g.loadErr, "");
  EXPECT_EQ(g.imgW, 0) << "nothing decoded yet";
  stepBy(g, -1);
  EXPECT_EQ(g.loadErr, "");
  EXPECT_EQ(g.imgW, 32);
  stepBy(g, 1);
  EXPECT_NE(g.loadErr, "");
  EXPECT_EQ(g.imgW, 32) << "the last good image stays";
}

}  // namespace
}  // namespace kestrune::ui
