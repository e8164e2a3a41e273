#include "db/retention.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <stop_token>

#include <fmt/format.h>

#include "db/dbtest.h"
#include "db/text.h"
#include "support/tz_guard.h"

namespace kestrune::db {
namespace {

using kestrune::testing::DbTest;
using kestrune::testing::logMessages;
using kestrune::testing::RawDb;
using std::chrono::hours;
using std::chrono::minutes;


constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kPage = 4096;

TEST(VacuumDue, DecidesByFreeBytesAndFreeShare) {
  struct Case {
    const char* name;
    int64_t fileMiB, freeMiB;
    std::optional<int64_t> want;
  };
  const Case cases[] = {
      {"100 MiB with 30 MiB free: below 64 MiB", 100, 30, std::nullopt},
      {"1000 MiB with 150 MiB free: only 15 %", 1000, 150, std::nullopt},
      {"400 MiB with 100 MiB free: 25 %", 400, 100, 25},
      {"320 MiB with 64 MiB free: both exactly at the edge", 320, 64, 20},
      {"80 MiB all but 1 MiB free", 80, 79, 98},
      {"empty file", 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const PageCounts p{c.fileMiB * kMiB / kPage, c.freeMiB * kMiB / kPage, kPage};
    EXPECT_EQ(vacuumDue(p), c.want) << c.name;
  }
  // One page short of 64 MiB free.
  EXPECT_EQ(vacuumDue({100, kVacuumMinFreeBytes / kPage - 1, kPage}), std::nullopt);
}

TEST_F(DbTest, CleanupCutsOffAtTheSameClockTimeCalendarDaysBack) {
  TzGuard berlin("Europe/Berlin");
  struct Case {
    const char* name;
    int y, m, d;        // now, at 10:15 local
    int cy, cm, cd;     // the expected cut-off date, at 10:15 local
    hours distance;     // now minus cut-off
  };
  const Case cases[] = {
      {"across the spring change", 2024, 4, 10, 2024, 3, 11, hours(30 * 24 - 1)},
      {"across the autumn change", 2024, 11, 5, 2024, 10, 6, hours(30 * 24 + 1)},
      {"within summer time", 2024, 8, 20, 2024, 7, 21, hours(30 * 24)},
  };
  const int64_t sid = session("s");
  for (const auto& c : cases) {
    const TimePoint now = LocalMidnight(c.y, c.m, c.d) + hours(10) + minutes(15);
    const TimePoint cutoff = LocalMidnight(c.cy, c.cm, c.cd) + hours(10) + minutes(15);
    ASSERT_EQ(now - cutoff, c.distance) << c.name;
    const int64_t at = ToUnixMs(cutoff);
    insert(sid, at - 1, "before", "p");
    insert(sid, at, "at", "p");
    insert(sid, at + 1, "after", "p");

    auto n = CleanupAt(now, 30);
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(*n, 1) << c.name;
    auto all = List();
    ASSERT_TRUE(all);
    std::vector<std::string> left;
    for (const auto& s : *all) left.push_back(s.WindowTitle);
    EXPECT_EQ(left, (std::vector<std::string>{"at", "after"})) << c.name;
    RawDb(dbPath()).exec("DELETE FROM screenshots");
  }
}

TEST_F(DbTest, CleanupWithNothingOldDeletesAndLogsNothing) {
  const int64_t sid = session("s");
  insert(sid, ToUnixMs(NowMs()), "now", "p");
  for (const int days : {30, 1, 0, -5}) {
    auto n = Cleanup(days);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n, 0) << days;
  }
  EXPECT_TRUE(logMessages().empty());
  EXPECT_EQ(Stats()->Count, 1);
}

TEST_F(DbTest, CleanupRemovesOldShotsAndEmptiedSessionsAndLogs) {
  const int64_t old = ToUnixMs(AddCalendarDays(NowMs(), -40));
  const int64_t recent = ToUnixMs(NowMs());
  const int64_t a = session("a");  // only old shots: goes
  const int64_t b = session("b");  // one old, one recent: stays
  const int64_t c = session("c");  // the newest session, still empty: stays
  insert(a, old, "", "p");
  insert(a, old + 1, "", "p");
  insert(b, old + 2, "", "p");
  insert(b, recent, "", "p");

  auto n = Cleanup(30);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 3);
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"Retention: 3 Screenshots geloescht (aelter als 30 Tage)"}));
  RawDb raw(dbPath());
  EXPECT_EQ(raw.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sessions ORDER BY id)"), "b,c");

  // The capture loop's newest session keeps working after a clean-up.
  insert(c, recent + 5, "later", "p");
  auto all = List();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[1].SessionName, "c");
}

// A run killed after a pass's delete had committed but before compaction:
// the next pass compacts even though it finds nothing old.
TEST_F(DbTest, CleanupCompactsWhatAnInterruptedPassLeftEvenWithNothingToDelete) {
  const int64_t sid = session("s");
  const auto image = kestrune::testing::bytesFor(2, kMiB);
  const int64_t now = ToUnixMs(NowMs());
  for (int i = 0; i < 80; ++i) insert(sid, now - 1000 + i, "", "p", image);
  RawDb(dbPath()).exec("DELETE FROM screenshots WHERE id <= 79");
  ASSERT_GT(RawDb(dbPath()).num("PRAGMA freelist_count"), 0);

  auto n = Cleanup(30);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0);
  const auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[0].starts_with("Vacuum: 9")) << msgs[0];
  EXPECT_EQ(msgs[1], "Datenbank komprimiert (VACUUM)");
  RawDb raw(dbPath());
  EXPECT_EQ(raw.num("PRAGMA freelist_count"), 0);
  EXPECT_EQ(raw.num("SELECT COUNT(*) FROM screenshots"), 1);
}

TEST_F(DbTest, RangeBoundsAreInclusiveAndCountAgreesWithDelete) {
  const int64_t a = session("a");
  const int64_t b = session("b");
  insert(a, 100, "", "p", std::vector<uint8_t>(10));
  insert(a, 200, "", "p", std::vector<uint8_t>(20));
  insert(b, 200, "", "p", std::vector<uint8_t>(30));
  insert(b, 300, "", "p", std::vector<uint8_t>(40));
  insert(session("newest"), 400, "", "p", std::vector<uint8_t>(50));

  struct Case {
    int64_t from, to, count, bytes;
  };
  const Case cases[] = {{200, 200, 2, 50}, {0, 99, 0, 0}, {100, 300, 4, 100}, {301, 399, 0, 0}, {300, 100, 0, 0}};
  for (const auto& c : cases) {
    auto t = CountRange(c.from, c.to);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Count, c.count) << c.from << ".." << c.to;
    EXPECT_EQ(t->Bytes, c.bytes) << c.from << ".." << c.to;
  }

  auto n = DeleteRange(100, 200);  // both of a, one of b
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 3);
  auto zero = DeleteRange(0, 99);
  ASSERT_TRUE(zero);
  EXPECT_EQ(*zero, 0);
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"Manuell geloescht: 3 Screenshots im gewaehlten Bereich"}));
  RawDb raw(dbPath());
  EXPECT_EQ(raw.text("SELECT group_concat(name, ',') FROM (SELECT name FROM sessions ORDER BY id)"), "b,newest");
  EXPECT_EQ(CountRange(0, 1000)->Count, 2);
}

TEST(Budget, ChoosesTheOldestRowsUntilNinetyFivePercent) {
  EXPECT_EQ(BudgetTarget(1000), 950);
  EXPECT_EQ(BudgetTarget(int64_t{10} << 30), 10200547328);  // 95 % of 10 GB, exactly
  EXPECT_EQ(BudgetTarget(std::numeric_limits<int64_t>::max()), 8762203435012037016);  // no overflow
  struct Case {
    const char* name;
    std::vector<int64_t> sizes;  // oldest first
    int64_t bytes, target;
    size_t want;
  };
  const Case cases[] = {
      {"already at the target", {10, 10}, 950, 950, 0},
      {"one row is enough", {60, 10}, 1000, 950, 1},
      {"exactly to the target", {25, 25, 25}, 1000, 950, 2},
      {"one byte over after two", {25, 24, 25}, 1000, 950, 3},
      {"a batch too small", {5, 5}, 1000, 950, 2},
      {"no rows", {}, 1000, 950, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OldestToDelete(c.sizes, c.bytes, c.target), c.want) << c.name;
}

// Above the limit the oldest shots go, by capture time, until at most 95 %
// of it is left; within it nothing happens.
TEST_F(DbTest, BudgetDeletesTheOldestShotsInBatches) {
  const int64_t old = session("old");
  const int64_t recent = session("recent");
  // 300 shots of 1000 bytes, stored out of time order: capture time decides.
  for (int i = 0; i < 300; ++i) {
    insert(i % 2 == 0 ? old : recent, i % 2 == 0 ? 1000 + i : 100000 + i, "", "p", std::vector<uint8_t>(1000));
  }
  ASSERT_EQ(*TrimToBudget(300000), 0);  // at the limit: nothing
  EXPECT_EQ(Stats()->Count, 300);
  EXPECT_TRUE(logMessages().empty());

  int batches = 0;
  SetBulkHookForTest([&] { ++batches; });
  auto n = TrimToBudget(200000);  // 95 %: 190,000 bytes, so 110 shots go
  SetBulkHookForTest(nullptr);
  ASSERT_TRUE(n) << n.error().text();
  EXPECT_EQ(*n, 110);
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(Stats()->Bytes, 190000);
  RawDb raw(dbPath());
  EXPECT_EQ(raw.num("SELECT MIN(captured_at) FROM screenshots"), 1000 + 2 * 110);

  // More than one batch of 128 rows, and a limit no row fits under.
  batches = 0;
  SetBulkHookForTest([&] { ++batches; });
  n = TrimToBudget(1);
  SetBulkHookForTest(nullptr);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 190);
  EXPECT_EQ(batches, 2);
  EXPECT_EQ(Stats()->Count, 0);
  EXPECT_EQ(*TrimToBudget(0), 0);
}

// Saving a limit first tells what it would delete; the count is what the
// deletion then takes.
TEST_F(DbTest, BudgetPreviewCountsWhatTheTrimDeletes) {
  const int64_t s = session("s");
  for (int i = 0; i < 3000; ++i) insert(s, 1000 + i, "", "p", std::vector<uint8_t>(100));
  struct Case {
    int64_t limit, count, oldest, newest;
  } cases[] = {{300000, 0, 0, 0}, {0, 0, 0, 0}, {200000, 1100, 1000, 2099}, {1, 3000, 1000, 3999}};
  for (const Case& c : cases) {
    auto cut = PreviewBudget(c.limit);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->Count, c.count) << c.limit;
    EXPECT_EQ(cut->OldestMs, c.oldest) << c.limit;
    EXPECT_EQ(cut->NewestMs, c.newest) << c.limit;
  }
  EXPECT_EQ(*TrimToBudget(200000), 1100);
}

// A budget deletion gives the file's space back, so the disk use follows the
// limit.
TEST_F(DbTest, BudgetDeletionCompactsTheFile) {
  const int64_t sid = session("s");
  const auto image = kestrune::testing::bytesFor(1, kMiB);
  for (int i = 0; i < 100; ++i) insert(sid, 1000 + i, "", "p", image);
  const int64_t pagesBefore = RawDb(dbPath()).num("PRAGMA page_count");
  auto n = TrimToBudget(30 * kMiB);  // 95 %: 28 images stay, 72 go
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 72);
  EXPECT_EQ(logMessages().back(), "Datenbank komprimiert (VACUUM)");
  RawDb raw(dbPath());
  EXPECT_EQ(raw.num("PRAGMA freelist_count"), 0);
  EXPECT_LT(raw.num("PRAGMA page_count") * 100, pagesBefore * 30);
}

// A range deletion tells after each batch how far it got, then that the
// compaction runs; the preview's newest id bounds it.
TEST_F(DbTest, RangeDeletionReportsProgressAndKeepsToTheBound) {
  const int64_t s = session("s");
  for (int i = 0; i < 300; ++i) insert(s, 1000 + i, "", "p", std::vector<uint8_t>(100));
  auto counted = CountRange(1000, 1199);
  ASSERT_TRUE(counted);
  EXPECT_EQ(counted->Count, 200);
  EXPECT_EQ(counted->NewestMs, 1199);
  insert(s, 1100, "", "p", std::vector<uint8_t>(100));  // stored after the count, inside the range
  std::vector<std::pair<int64_t, bool>> steps;
  auto n = DeleteRange(1000, counted->NewestMs, counted->MaxID,
                       [&](int64_t deleted, bool compacting) { steps.emplace_back(deleted, compacting); });
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 200);
  EXPECT_EQ(steps, (std::vector<std::pair<int64_t, bool>>{{128, false}, {200, false}, {200, true}}));
  EXPECT_EQ(CountRange(1000, 1199)->Count, 1) << "the shot stored after the count stays";
}

// A stop asked for between batches ends the deletion there.
TEST_F(DbTest, BudgetStopsBetweenBatches) {
  const int64_t s = session("s");
  for (int i = 0; i < 400; ++i) insert(s, 1000 + i, "", "p", std::vector<uint8_t>(100));
  std::stop_source stop;
  SetBulkHookForTest([&] { stop.request_stop(); });
  auto n = TrimToBudget(100, stop.get_token());
  SetBulkHookForTest(nullptr);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 128);
  EXPECT_EQ(Stats()->Count, 400 - 128);
}

// A file past both thresholds: 1 MiB images, most of them deleted.
TEST_F(DbTest, DeletionsCompactALargeFileAndLogInTheirOrder) {
  const int64_t sid = session("s");
  const auto image = kestrune::testing::bytesFor(1, kMiB);
  const int64_t old = ToUnixMs(AddCalendarDays(NowMs(), -60));
  for (int i = 0; i < 80; ++i) insert(sid, old + i, "", "p", image);
  insert(sid, ToUnixMs(NowMs()), "", "p", image);
  const int64_t pagesBefore = RawDb(dbPath()).num("PRAGMA page_count");

  auto n = Cleanup(30);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 80);
  auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0], "Retention: 80 Screenshots geloescht (aelter als 30 Tage)");
  EXPECT_TRUE(msgs[1].starts_with("Vacuum: 9")) << msgs[1];
  EXPECT_TRUE(msgs[1].ends_with("% der Datenbank frei, komprimiere...")) << msgs[1];
  EXPECT_EQ(msgs[2], "Datenbank komprimiert (VACUUM)");
  {
    RawDb raw(dbPath());
    EXPECT_EQ(raw.num("PRAGMA freelist_count"), 0);
    EXPECT_LT(raw.num("PRAGMA page_count") * 10, pagesBefore);
  }

  eventlog::Clear();
  for (int i = 0; i < 70; ++i) insert(sid, 1000 + i, "", "p", image);
  auto d = DeleteRange(1000, 2000);
  ASSERT_TRUE(d);
  EXPECT_EQ(*d, 70);
  msgs = logMessages();
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_TRUE(msgs[0].starts_with("Vacuum: ")) << msgs[0];
  EXPECT_EQ(msgs[1], "Datenbank komprimiert (VACUUM)");
  EXPECT_EQ(msgs[2], "Manuell geloescht: 70 Screenshots im gewaehlten Bereich");

  // A small deletion from a compact file leaves it alone.
  eventlog::Clear();
  ASSERT_EQ(*Cleanup(1) + *DeleteRange(0, ToUnixMs(NowMs()) + 1000), 1);
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"Manuell geloescht: 1 Screenshots im gewaehlten Bereich"}));

  // The copy that takes the file's place is private too, whatever the umask.
  const mode_t oldMask = ::umask(022);
  ASSERT_TRUE(Vacuum());
  ::umask(oldMask);
  EXPECT_EQ(logMessages().back(), "Datenbank komprimiert (VACUUM)");
  EXPECT_EQ(RawDb(dbPath()).text("PRAGMA integrity_check"), "ok");
  struct stat st {};
  ASSERT_EQ(::stat(dbPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the compacted copy was made readable by others";
}

// The compaction holds the replaced file only until it has taken the copy
// over: no descriptor of a removed database stays behind with its space.
TEST_F(DbTest, CompactionLetsTheReplacedFileGo) {
  const int64_t sid = session("s");
  const std::vector<uint8_t> image(64 * 1024, 7);
  for (int i = 0; i < 20; ++i) insert(sid, 1000 + i, "", "p", image);
  ASSERT_EQ(*DeleteRange(1000, 1015), 16);
  ASSERT_TRUE(Vacuum());
  std::vector<std::string> held;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (!ec && target.starts_with(dir_.str()) && target.ends_with(" (deleted)")) held.push_back(target);
  }
  EXPECT_EQ(held, std::vector<std::string>{});
  EXPECT_EQ(RawDb(dbPath()).text("SELECT COUNT(*) FROM screenshots"), "4");
}

// Stats against a fresh count over the table, after each kind of change.
TEST_F(DbTest, StatsStayExactThroughEveryKindOfChange) {
  const int64_t sid = session("s");
  const int64_t old = ToUnixMs(AddCalendarDays(NowMs(), -60));
  const int64_t recent = ToUnixMs(NowMs()) - 1000;
  const int64_t hourAgo = recent - 3600 * 1000;
  const auto exact = [&](const std::string& step) {
    RawDb raw(dbPath());
    auto totals = Stats();
    ASSERT_TRUE(totals) << step;
    EXPECT_EQ(totals->Count, raw.num("SELECT COUNT(*) FROM screenshots")) << step;
    EXPECT_EQ(totals->Bytes, raw.num("SELECT COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots")) << step;
  };
  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"inserts of many sizes, an empty image among them",
       [&] {
         for (int i = 0; i < 60; ++i) {
           const int64_t at = (i % 3 == 0 ? old : i % 3 == 1 ? hourAgo : recent) + i;
           insert(sid, at, "t", "p", kestrune::testing::bytesFor(i, i == 7 ? 0 : 100 + 997 * i));
         }
       }},
      {"retention", [&] { ASSERT_EQ(*CleanupAt(NowMs(), 30), 20); }},
      {"range delete", [&] { ASSERT_EQ(*DeleteRange(hourAgo, hourAgo + 30), 10); }},
      {"range delete of nothing", [&] { ASSERT_EQ(*DeleteRange(1, 2), 0); }},
      {"compaction", [&] { ASSERT_TRUE(Vacuum()); }},
      {"rows written and changed around the module",
       [&] {
         RawDb raw(dbPath());
         raw.exec("INSERT INTO screenshots (session_id, captured_at, jpeg_data) VALUES (1, 7, randomblob(3000))");
         raw.exec("UPDATE screenshots SET jpeg_data = randomblob(5) WHERE captured_at = 7");
         raw.exec("DELETE FROM screenshots WHERE id = (SELECT MAX(id) FROM screenshots WHERE captured_at > 7)");
       }},
      {"close and open again",
       [&] {
         Close();
         ASSERT_TRUE(Open(dir_.str()));
       }},
      {"everything deleted", [&] { ASSERT_GT(*DeleteRange(0, recent + 1000), 0); }},
  };
  exact("empty");
  for (const auto& step : steps) {
    step.change();
    exact(step.name);
  }
  EXPECT_EQ(Stats()->Count, 0);
}

std::string fileBytes(const std::string& path) {
  std::string out(std::filesystem::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(out.data(), static_cast<std::streamsize>(out.size()));
  return out;
}

// Image bytes that are quick to make and differ throughout per seed.
std::vector<uint8_t> imageBytes(uint32_t seed, size_t n) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x);
  }
  return out;
}

bool holds(const std::string& hay, const std::vector<uint8_t>& needle) {
  return ::memmem(hay.data(), hay.size(), needle.data(), needle.size()) != nullptr;
}

// Deleted screenshots leave no readable trace in the file or its log, and the
// log gives its space back once a bulk deletion is done.
TEST_F(DbTest, BulkDeletionZeroesContentAndShrinksTheLog) {
  const int64_t sid = session("s");
  std::vector<std::vector<uint8_t>> images;
  for (int i = 0; i < 300; ++i) {
    images.push_back(imageBytes(1000 + i, 60000 + 37 * i));
    insert(sid, 1000 + i, "t", "p", images.back());
  }
  insert(sid, 5000, "bleibt", "p", images[0]);  // the same bytes, still wanted
  const std::string wal = dbPath() + "-wal";
  ASSERT_GT(std::filesystem::file_size(wal) + std::filesystem::file_size(dbPath()), 18u << 20);

  std::vector<int> batches;
  int seen = 0;
  SetBulkHookForTest([&] {
    ++seen;
    // Between batches the connection is free and the log stays bounded.
    batches.push_back(static_cast<int>(Stats()->Count));
    EXPECT_LE(std::filesystem::file_size(wal), 20u << 20);
  });
  auto n = DeleteRange(1001, 1299);
  SetBulkHookForTest(nullptr);
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 299);
  EXPECT_GT(seen, 1) << "one transaction for the whole range";
  EXPECT_TRUE(std::is_sorted(batches.rbegin(), batches.rend()));
  EXPECT_EQ(std::filesystem::file_size(wal), 0u);
  const std::string file = fileBytes(dbPath()) + fileBytes(wal);
  for (int i = 1; i < 300; i += 7) {
    const std::vector<uint8_t> tail(images[i].end() - 64, images[i].end());
    EXPECT_FALSE(holds(file, tail)) << i;
  }
  const std::vector<uint8_t> keptTail(images[0].end() - 64, images[0].end());
  EXPECT_TRUE(holds(file, keptTail));
  auto kept = LoadJPEG(List()->front().ID);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, images[0]);
  EXPECT_EQ(Stats()->Count, 2);
}

// Shots stored while the compacted copy is made are in the file afterwards.
TEST_F(DbTest, CompactionKeepsWhatIsStoredMeanwhile) {
  const int64_t sid = session("s");
  for (int i = 0; i < 40; ++i) insert(sid, 1000 + i, "alt", "p", kestrune::testing::bytesFor(i, 50000));
  RawDb(dbPath()).exec("DELETE FROM screenshots WHERE captured_at < 1030");
  int64_t during = 0;
  SetBulkHookForTest([&] {
    const int64_t later = session("waehrenddessen");
    for (int i = 0; i < 3; ++i) insert(later, 9000 + i, "neu", "p", kestrune::testing::bytesFor(100 + i, 20000));
    during = Stats()->Count;
  });
  auto s = Vacuum();
  SetBulkHookForTest(nullptr);
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(during, 13);
  RawDb raw(dbPath());
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(raw.num("PRAGMA freelist_count"), 0);
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.num("SELECT COUNT(*) FROM screenshots WHERE window_title = 'neu'"), 3);
  auto all = List();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 13u);
  EXPECT_EQ(all->back().SessionName, "waehrenddessen");
  EXPECT_EQ(*LoadJPEG(all->back().ID), kestrune::testing::bytesFor(102, 20000));
  EXPECT_EQ(Stats()->Count, 13);
  EXPECT_EQ(Stats()->Bytes, 10 * 50000 + 3 * 20000);
  EXPECT_FALSE(std::filesystem::exists(dbPath() + "-compact"));
  // The connection works on the new file: a new shot lands in it.
  insert(sid, 9999, "danach", "p");
  EXPECT_EQ(raw.num("SELECT COUNT(*) FROM screenshots"), 14);
}

// A nearly full disk (here: a file-size limit) fails the deletion's batch:
// its pages must not stay in the write-ahead log, or the space it took
// keeps the retry from ever succeeding.
TEST_F(DbTest, AFailedDeletionLeavesNoWriteAheadLogSoTheRetryCanSucceed) {
  const int64_t sid = session("s");
  const auto image = kestrune::testing::bytesFor(3, kMiB);
  const int64_t old = ToUnixMs(NowMs() - hours(24 * 10));
  for (int i = 0; i < 8; ++i) insert(sid, old + i, "", "p", image);
  RawDb(dbPath()).exec("PRAGMA wal_checkpoint(TRUNCATE)");
  const std::string wal = dbPath() + "-wal";
  ASSERT_EQ(std::filesystem::file_size(wal), 0u);
  const auto dbSize = std::filesystem::file_size(dbPath());

  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  small.rlim_cur = dbSize / 2;  // room for half the batch's log
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto failed = Cleanup(1);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(failed) << "the limit did not bite";
  EXPECT_EQ(std::filesystem::file_size(wal), 0u) << "the failed batch's log was left behind";
  auto again = Cleanup(1);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(*again, 8);
}

TEST(Retention, OperationsFailOnAClosedDatabase) {
  EXPECT_FALSE(Cleanup(30));
  EXPECT_FALSE(CountRange(0, 1));
  EXPECT_FALSE(DeleteRange(0, 1));
  EXPECT_FALSE(Vacuum());
  EXPECT_FALSE(MaybeVacuum());  // returned, not logged
  EXPECT_TRUE(logMessages().empty());
}

// The disk full for a moment right after the compacted copy took the file's
// place: the pass fails with the cause (so it is tried again soon), and the
// database is open again at its next use instead of closed for the run.
TEST_F(DbTest, AFailedReopenAfterCompactionFailsThePassAndTheNextUseOpensAgain) {
  const int64_t sid = session("s");
  const auto image = kestrune::testing::bytesFor(2, kMiB);
  const int64_t now = ToUnixMs(NowMs());
  for (int i = 0; i < 80; ++i) insert(sid, now - 1000 + i, "", "p", image);
  RawDb(dbPath()).exec("DELETE FROM screenshots WHERE id <= 79");

  FailReopensForTest(2);
  auto n = Cleanup(30);
  ASSERT_FALSE(n) << "a failed compaction does not count as done";
  EXPECT_NE(n.error().text().find("komprimieren: datenbank nach komprimierung oeffnen: "), std::string::npos)
      << n.error().text();
  const auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 1u) << "the cause is the caller's to log, once";
  EXPECT_TRUE(msgs[0].starts_with("Vacuum: 9")) << msgs[0];

  EXPECT_FALSE(Stats()) << "still failing: the second reopen fails too";
  auto totals = Stats();
  ASSERT_TRUE(totals) << totals.error().text();
  EXPECT_EQ(totals->Count, 1);
  insert(sid, now + 5, "danach", "p");
  EXPECT_EQ(RawDb(dbPath()).num("SELECT COUNT(*) FROM screenshots"), 2);
  EXPECT_EQ(RawDb(dbPath()).num("PRAGMA freelist_count"), 0) << "the compacted file is in place";
}


// The range count comes from running totals per quarter hour: it must match
// a count over the rows after every kind of change to them, by this program
// or by another writer of the file, for ranges that cut quarters anywhere.
TEST_F(DbTest, RangeCountMatchesTheRowsAfterEveryChange) {
  constexpr int64_t Q = 900000;
  const int64_t s = session("s");
  const std::vector<int64_t> times = {-Q - 1, -Q, -1, 0, 1, Q - 1, Q, Q + 1, 2 * Q, 5 * Q + 7, 96 * Q, 96 * Q + 1};
  for (size_t i = 0; i < times.size(); ++i) insert(s, times[i], "", "p", std::vector<uint8_t>(100 + i));
  for (int i = 0; i < 200; ++i) insert(s, 3 * Q + i * 41234, "", "p", std::vector<uint8_t>(50 + i % 7));
  const std::vector<std::pair<int64_t, int64_t>> ranges = {
      {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
      {0, 0}, {-Q, -1}, {-Q - 1, Q}, {1, Q - 1}, {0, Q - 1}, {0, Q}, {Q - 1, 2 * Q},
      {Q, 2 * Q - 1}, {3 * Q + 5, 9 * Q - 3}, {4 * Q, 96 * Q}, {10, 5}, {0, 96 * Q + 1}};
  auto check = [&](const char* step) {
    RawDb raw(dbPath());
    for (const auto& [from, to] : ranges) {
      auto counted = CountRange(from, to);
      ASSERT_TRUE(counted) << counted.error().text();
      const auto row = raw.rows(fmt::format(
          "SELECT COUNT(*), COALESCE(SUM(LENGTH(jpeg_data) + COALESCE((SELECT bytes FROM shot_text"
          " WHERE shot_id = screenshots.id), 0)), 0) FROM screenshots WHERE captured_at BETWEEN {} AND {}",
          from, to));
      EXPECT_EQ(counted->Count, std::stoll(row[0][0])) << step << " " << from << ".." << to;
      EXPECT_EQ(counted->Bytes, std::stoll(row[0][1])) << step << " " << from << ".." << to;
    }
  };
  check("stored");
  for (int64_t id = 1; id <= 60; id += 3) ASSERT_TRUE(SaveText(id, {.Text = fmt::format("Zeile {}", id), .Words = {}}));
  check("text saved");
  ASSERT_TRUE(SaveText(4, {.Text = "eine andere, laengere Zeile", .Words = {}}));
  check("text replaced");
  ASSERT_TRUE(DeleteRange(3 * Q, 4 * Q + 11));
  check("range deleted");
  {
    // Another writer of the file: a deletion, a moved shot, a new shot.
    RawDb raw(dbPath());
    raw.exec("DELETE FROM screenshots WHERE id = 7");
    raw.exec(fmt::format("UPDATE screenshots SET captured_at = {} WHERE id = 10", 7 * Q + 3));
    raw.exec(fmt::format("INSERT INTO screenshots (session_id, captured_at, jpeg_data) VALUES ({}, {}, zeroblob(77))",
                         s, 2 * Q + 5));
  }
  check("changed by another writer");
  ASSERT_TRUE(DeleteAllText());
  check("text deleted");
  ASSERT_TRUE(SaveText(13, {.Text = "neu erkannt", .Words = {}}));
  ASSERT_TRUE(Vacuum());
  check("compacted");
  // A file of the earlier layout: the totals are built when it is opened.
  Close();
  RawDb(dbPath()).exec("DROP TABLE shot_quarters");
  ASSERT_TRUE(Open(dir_.str()));
  check("reopened without totals");
}

}  // namespace
}  // namespace kestrune::db
