#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include <thread>

#include "db/dbtest.h"
#include "db/sqlite.h"
#include "db/queries.h"

namespace kestrune::db {
namespace {

using kestrune::testing::DbTest;
using kestrune::testing::logMessages;
using kestrune::testing::RawDb;
using kestrune::testing::TempDir;

std::vector<int64_t> ids(const std::vector<Screenshot>& shots) {
  std::vector<int64_t> out;
  for (const auto& s : shots) out.push_back(s.ID);
  return out;
}

TEST_F(DbTest, EmptyDatabaseGivesEmptyResults) {
  auto all = List();
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
  auto found = ListFiltered("chrome");
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->empty());
  auto totals = Stats();
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->Count, 0);
  EXPECT_EQ(totals->Bytes, 0);
  auto stats = ProcessStats(FromUnixMs(0), std::chrono::minutes(5));
  ASSERT_TRUE(stats);
  EXPECT_TRUE(stats->empty());
}

TEST(DbOpen, CreatesPrivateDirectoryChainAndFiles) {
  TempDir tmp;
  const std::string dir = tmp / "a/b/out";
  ASSERT_TRUE(Open(dir));
  for (const std::string& level : {tmp / "a", tmp / "a/b", dir}) {
    struct stat st {};
    ASSERT_EQ(::stat(level.c_str(), &st), 0) << level;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << level;
  }
  // The WAL companions exist while the database is open and copy its mode.
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string file = dir + "/recorder.db" + suffix;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
  RawDb raw(dir + "/recorder.db");
  EXPECT_EQ(raw.text("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(raw.text("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 'screenshots'"),
            "idx_ss_time");
  Close();
}

// Whatever made them and whatever the umask: an existing open directory and
// database files are made private, and a compaction copy that a quit or
// kill left behind is removed.
TEST(DbOpen, ExistingFilesAreMadePrivateAndALeftCompactionCopyGoes) {
  TempDir tmp;
  const std::string dir = tmp / "out";
  const mode_t oldMask = ::umask(0);
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  ASSERT_TRUE(Open(dir));
  Close();
  for (const char* suffix : {"", "-wal", "-shm"}) ::chmod((dir + "/recorder.db" + suffix).c_str(), 0644);
  std::ofstream(dir + "/recorder.db-compact") << std::string(4096, 'x');
  std::ofstream(dir + "/recorder.db-compact-journal") << "j";
  ASSERT_TRUE(Open(dir));
  ::umask(oldMask);
  const auto modeOf = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
  };
  EXPECT_EQ(modeOf(dir), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(modeOf(dir + "/recorder.db" + suffix), 0600u) << suffix;
  EXPECT_FALSE(std::filesystem::exists(dir + "/recorder.db-compact"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/recorder.db-compact-journal"));
  Close();
}

// A symbolic link at the database's name is refused, not followed.
TEST(DbOpen, ALinkAtTheDatabaseIsRefused) {
  TempDir tmp;
  const std::string dir = tmp / "out";
  std::filesystem::create_directories(dir);
  const std::string target = tmp / "elsewhere.db";
  std::filesystem::create_symlink(target, dir + "/recorder.db");
  auto s = Open(dir);
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text().find("symbolic link"), std::string::npos) << s.error().text();
  EXPECT_FALSE(std::filesystem::exists(target)) << "the link was followed";
}

TEST(DbOpen, ExistingDirectoryAndDatabaseKeepTheirContents) {
  TempDir tmp;
  ASSERT_TRUE(Open(tmp.str()));
  auto sid = NewSession("s1");
  ASSERT_TRUE(sid);
  ASSERT_TRUE(Insert({.SessionID = *sid, .CapturedAt = FromUnixMs(1000), .WindowTitle = "t", .ProcessName = "p",
                      .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>{9}}));
  Close();
  ASSERT_TRUE(Open(tmp.str()));
  auto all = List();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].SessionName, "s1");
  Close();
}

TEST(DbOpen, PathThatIsAFileFails) {
  TempDir tmp;
  std::ofstream(tmp / "file") << "x";
  auto s = Open(tmp / "file");
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text().find("mkdir"), std::string::npos) << s.error().text();
}

TEST(DbOpen, CorruptFileFailsWithAnError) {
  // A real database with enough rows to span many pages, then damaged.
  TempDir good;
  ASSERT_TRUE(Open(good.str()));
  auto sid = NewSession("s");
  ASSERT_TRUE(sid);
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(Insert({.SessionID = *sid, .CapturedAt = FromUnixMs(i), .WindowTitle = "t", .ProcessName = "p",
                        .Width = 1, .Height = 1, .Jpeg = kestrune::testing::bytesFor(i, 8000)}));
  }
  Close();
  const auto size = std::filesystem::file_size(good / "recorder.db");

  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"not a database", [](const std::string& p) { std::ofstream(p, std::ios::trunc) << std::string(5000, 'x'); }},
      {"truncated in the header", [](const std::string& p) { std::filesystem::resize_file(p, 50); }},
      {"truncated to half", [&](const std::string& p) { std::filesystem::resize_file(p, size / 2); }},
      {"truncated to one page", [](const std::string& p) { std::filesystem::resize_file(p, 4096); }},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    std::filesystem::copy_file(good / "recorder.db", tmp / "recorder.db");
    c.damage(tmp / "recorder.db");
    auto s = Open(tmp.str());
    EXPECT_FALSE(s) << c.name;
    if (!s) {
      EXPECT_FALSE(s.error().text().empty()) << c.name;
    }
    Close();
  }
}

// The query plan of each metadata query, one step per line.
std::string planOf(RawDb& raw, std::string_view sql) {
  std::string out;
  for (const auto& step : raw.column("EXPLAIN QUERY PLAN " + std::string(sql), 3)) out += step + "\n";
  return out;
}

void expectListIndexServesTheQueries(RawDb& raw) {
  ASSERT_EQ(detail::registerSearchFunctions(raw.handle()), SQLITE_OK);
  struct Case {
    const char* name;
    std::string_view sql;
    const char* uses;
  };
  const std::vector<Case> cases = {
      {"List", detail::kListQuery, "SCAN s USING COVERING INDEX idx_ss_list"},
      {"ListFiltered", detail::kFilteredQuery, "SCAN s USING COVERING INDEX idx_ss_list"},
      {"ListEachAfter", detail::kListAfterQuery, "SEARCH s USING COVERING INDEX idx_ss_list (captured_at>?)"},
      {"ListPage", detail::kListPageQuery, "SEARCH s USING COVERING INDEX idx_ss_list (captured_at<?)"},
      {"ListFiltered, broad", detail::kBroadFilteredQuery, "SCAN s USING COVERING INDEX idx_ss_list"},
      {"ListFiltered, broad: a shot's lines", detail::kBroadFilteredQuery, "USING COVERING INDEX idx_shot_lines_shot (shot_id=?)"},
      {"ProcessStats", detail::kProcessStatsQuery, "SEARCH screenshots USING COVERING INDEX idx_ss_list (captured_at>?)"},
  };
  for (const auto& c : cases) {
    const std::string plan = planOf(raw, c.sql);
    EXPECT_NE(plan.find(c.uses), std::string::npos) << c.name << ":\n" << plan;
    EXPECT_EQ(plan.find("ORDER BY"), std::string::npos) << c.name << " sorts instead of walking the index:\n" << plan;
  }
}

TEST_F(DbTest, ListsAndProcessStatsReadOnlyTheCoveringIndex) {
  const int64_t a = session("a");
  const int64_t b = session("b");
  // Ticks of four shots each, newest tick first; inside a tick the titles,
  // processes and sessions fall while the ids rise.
  for (int i = 0; i < 20; ++i) {
    insert(i % 4 < 2 ? b : a, 1000 - i / 4, fmt::format("Titel {}", 9 - i % 4), fmt::format("p{}.exe", 9 - i % 4));
  }
  RawDb raw(dbPath());
  expectListIndexServesTheQueries(raw);
  // The shots of one tick come back in the order they were stored.
  for (const std::string& search : {std::string(), std::string("titel")}) {
    auto all = ListFiltered(search);
    ASSERT_TRUE(all);
    std::vector<int64_t> want;
    for (int tick = 4; tick >= 0; --tick) {
      for (int k = 1; k <= 4; ++k) want.push_back(tick * 4 + k);
    }
    EXPECT_EQ(ids(*all), want) << search;
    // Read newest first in pages that end inside a tick: the same shots, none twice.
    for (const PageLimits limits : {PageLimits{.rows = 1}, PageLimits{.rows = 3}, PageLimits{.matches = 2}}) {
      std::vector<int64_t> paged;
      ListCursor cursor;
      for (int page = 0; !cursor.done && page < 100; ++page) {
        ASSERT_TRUE(ListPage(search, cursor, limits, [&](const Screenshot& s) { paged.push_back(s.ID); }));
      }
      EXPECT_TRUE(cursor.done);
      EXPECT_EQ(cursor.newestId, 4) << "the newest shot: the last of the newest tick";
      std::reverse(paged.begin(), paged.end());
      EXPECT_EQ(paged, want) << search << " in pages of " << limits.rows << " rows, " << limits.matches << " shots";
    }
  }
  // The end of the list after a shot inside a tick: the rest of that tick, then the later ticks.
  std::vector<int64_t> after;
  ASSERT_TRUE(ListEachAfter(997, 14, [&](const Screenshot& s) { after.push_back(s.ID); }));
  EXPECT_EQ(after, (std::vector<int64_t>{15, 16, 9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
  EXPECT_TRUE(logMessages().empty());  // a new file gets the index without a word
}

TEST(DbOpen, FileWithoutTheListIndexGetsItOnceAndStaysReadableBothWays) {
  TempDir tmp;
  const std::string path = tmp / "recorder.db";
  std::ofstream(path).close();  // an empty file is an empty database
  {
    // A file as written before the list index existed.
    RawDb old(path);
    old.exec(
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE sessions (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, started_at INTEGER NOT NULL);"
        "CREATE TABLE screenshots (id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),"
        " captured_at INTEGER NOT NULL, window_title TEXT NOT NULL DEFAULT '', process_name TEXT NOT NULL DEFAULT '',"
        " monitor_count INTEGER NOT NULL DEFAULT 1, width INTEGER NOT NULL DEFAULT 0,"
        " height INTEGER NOT NULL DEFAULT 0, jpeg_data BLOB NOT NULL);"
        "CREATE INDEX idx_ss_time ON screenshots(captured_at);"
        "INSERT INTO sessions VALUES (1, 'alt', 1714557600);"
        "INSERT INTO screenshots (session_id, captured_at, window_title, process_name, jpeg_data)"
        " VALUES (1, 2000, 'zwei', 'b.exe', randomblob(9000)), (1, 1000, 'eins', 'a.exe', randomblob(12000));");
  }
  eventlog::ResetForTest();
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(Open(tmp.str()));
    auto all = List();
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 2u);
    EXPECT_EQ((*all)[0].WindowTitle, "eins");
    auto totals = Stats();
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->Count, 2);
    EXPECT_EQ(totals->Bytes, 21000);
    Close();
  }
  const auto log = logMessages();
  ASSERT_EQ(log.size(), 1u);  // built once, by the first open
  EXPECT_TRUE(log[0].starts_with("Datenbank: Index und Summen ueber 2 Screenshots angelegt (")) << log[0];
  eventlog::ResetForTest();

  RawDb raw(path);
  expectListIndexServesTheQueries(raw);
  // A program that knows only the old schema still opens and writes the file.
  raw.exec(
      "CREATE TABLE IF NOT EXISTS sessions (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,"
      " started_at INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS idx_ss_time ON screenshots(captured_at);"
      "INSERT INTO screenshots (session_id, captured_at, jpeg_data) VALUES (1, 3000, x'ff');");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");

  // Totals whose upkeep was removed are counted afresh at the next open.
  raw.exec("DROP TRIGGER ss_totals_insert; INSERT INTO screenshots (session_id, captured_at, jpeg_data)"
           " VALUES (1, 4000, x'ffff')");
  auto reopened = Open(tmp.str());
  ASSERT_TRUE(reopened) << reopened.error().text();
  auto totals = Stats();
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->Count, 4);
  EXPECT_EQ(totals->Bytes, 21003);
  Close();
  eventlog::ResetForTest();
}

TEST_F(DbTest, InsertAndListRoundTrip) {
  const int64_t before = std::chrono::floor<std::chrono::seconds>(Clock::now()).time_since_epoch().count();
  const int64_t sid = session("2024-05-01_10-00-00");
  const int64_t after = std::chrono::floor<std::chrono::seconds>(Clock::now()).time_since_epoch().count();
  const auto jpeg = kestrune::testing::bytesFor(7, 150 * 1024);
  const int64_t ms = 1714557600123;  // a millisecond that is not a whole second
  ASSERT_TRUE(Insert({.SessionID = sid, .CapturedAt = FromUnixMs(ms), .WindowTitle = "Titel \xc3\xa4 \"x\"",
                      .ProcessName = "firefox.exe", .MonitorCount = 2, .Width = 3840, .Height = 1080, .Jpeg = jpeg}));

  auto all = List();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  const Screenshot& s = (*all)[0];
  EXPECT_EQ(s.SessionName, "2024-05-01_10-00-00");
  EXPECT_EQ(ToUnixMs(s.CapturedAt), ms);
  EXPECT_EQ(s.WindowTitle, "Titel \xc3\xa4 \"x\"");
  EXPECT_EQ(s.ProcessName, "firefox.exe");
  EXPECT_EQ(s.MonitorCount, 2);
  EXPECT_EQ(s.Width, 3840);
  EXPECT_EQ(s.Height, 1080);

  auto bytes = LoadJPEG(s.ID);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, jpeg);

  auto totals = Stats();
  ASSERT_TRUE(totals);
  EXPECT_EQ(totals->Count, 1);
  EXPECT_EQ(totals->Bytes, static_cast<int64_t>(jpeg.size()));

  RawDb raw(dbPath());
  EXPECT_EQ(raw.num("SELECT captured_at FROM screenshots"), ms);
  const int64_t started = raw.num("SELECT started_at FROM sessions");
  EXPECT_GE(started, before);  // seconds, not milliseconds
  EXPECT_LE(started, after);
}

// Another process holds the file's write lock (a user's sqlite3, a backup
// tool): an insert waits for it instead of failing at once, and past the
// lock wait fails with SQLite's message and stores nothing.
TEST_F(DbTest, InsertWaitsForAnotherProcesssLock) {
  const int64_t sid = session("s");
  RawDb other(dbPath());
  db::SetLockWait(std::chrono::minutes(1));  // long enough for a slow machine
  other.exec("BEGIN IMMEDIATE");
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");
  });
  insert(sid, 1000, "gewartet", "p.exe");
  release.join();

  db::SetLockWait(std::chrono::milliseconds(100));
  other.exec("BEGIN IMMEDIATE");
  auto st = db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(2000), .WindowTitle = "zu lange",
                        .ProcessName = "p.exe", .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>{1}});
  other.exec("COMMIT");
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text(), "database is locked");
  auto rows = db::List();
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].WindowTitle, "gewartet");
}

TEST_F(DbTest, EmptyTextsAndEmptyImageAreStored) {
  const int64_t sid = session("s");
  ASSERT_TRUE(Insert({.SessionID = sid, .CapturedAt = FromUnixMs(5), .WindowTitle = "", .ProcessName = "", .Width = 0,
                      .Height = 0, .Jpeg = {}}));
  auto all = List();
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].WindowTitle, "");
  auto bytes = LoadJPEG((*all)[0].ID);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(bytes->empty());
}

TEST_F(DbTest, TakenSessionNameFailsWithAlreadyExists) {
  const int64_t first = session("2024-05-01_10-00-00");
  EXPECT_GT(first, 0);
  auto second = NewSession("2024-05-01_10-00-00");
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind(), ErrorKind::AlreadyExists) << second.error().text();
  auto third = NewSession("2024-05-01_10-00-00_2");
  ASSERT_TRUE(third);
  EXPECT_NE(*third, first);
}

TEST_F(DbTest, ListIsOrderedByCaptureTimeAndSkipsShotsWithoutSession) {
  const int64_t a = session("a");
  const int64_t b = session("b");
  insert(b, 3000, "third", "p");
  insert(a, 1000, "first", "p");
  insert(b, 2000, "second", "p");
  RawDb raw(dbPath());
  raw.exec("INSERT INTO screenshots (session_id, captured_at, jpeg_data) VALUES (999, 1500, x'00')");

  auto all = List();
  ASSERT_TRUE(all);
  std::vector<std::string> titles;
  for (const auto& s : *all) titles.push_back(s.WindowTitle);
  EXPECT_EQ(titles, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(Stats()->Count, 4);  // the orphan is still counted
}

// Title and program compare in their search form, like the recognised text:
// any case of any script the folding covers, marks ignored, and no character
// typed is a wildcard or syntax.
TEST_F(DbTest, ListFilteredComparesFoldedTextsWithoutWildcards) {
  const int64_t sid = session("s");
  insert(sid, 1, "Google - chrome", "other.exe");  // id 1
  insert(sid, 2, "Tabelle", "Chrome.exe");         // id 2
  insert(sid, 3, "Rechnung 500 Euro", "x.exe");    // id 3
  insert(sid, 4, "Datei a_b", "y.exe");            // id 4
  insert(sid, 5, "\xc3\xbc" "bersicht", "z.exe");  // id 5, lower-case u umlaut
  insert(sid, 6, "nichts", "NOTEPAD.EXE");         // id 6
  insert(sid, 7, "\xd0\x9e\xd1\x82\xd1\x87\xd1\x91\xd1\x82 2024", "w.exe");  // id 7, Cyrillic with yo
  insert(sid, 8, "50% \"fertig\" *", "v.exe");     // id 8

  struct Case {
    std::string search;
    std::vector<int64_t> want;
  };
  const std::vector<Case> cases = {
      {"chrome", {1, 2}},                // title or process, any case
      {"CHROME", {1, 2}},
      {"50%", {8}},                      // the per-cent sign is itself
      {"%", {8}},
      {"_", {4}},                        // so is the underscore
      {"a_b", {4}},
      {"T_belle", {}},
      {"\xc3\x9c" "bersicht", {5}},       // upper-case umlaut matches lower-case
      {"ubersicht", {5}},                // and the plain letter
      {"\xd0\x9e\xd0\xa2\xd0\xa7\xd0\x81\xd0\xa2", {7}},  // capitals with yo
      {"\xd0\xbe\xd1\x82\xd1\x87\xd0\xb5\xd1\x82", {7}},  // plain e
      {"notepad", {6}},
      {"\"fertig\"", {8}},
      {"*", {8}},
      {"'; DROP TABLE screenshots; --", {}},  // a bound parameter, never SQL
  };
  for (const auto& c : cases) {
    auto got = ListFiltered(c.search);
    ASSERT_TRUE(got) << c.search << ": " << got.error().text();
    EXPECT_EQ(ids(*got), c.want) << c.search;
  }
  auto all = List();
  auto unfiltered = ListFiltered("");
  ASSERT_TRUE(all && unfiltered);
  EXPECT_EQ(ids(*unfiltered), ids(*all));
  EXPECT_EQ(all->size(), 8u);
}

TEST_F(DbTest, RowThatFailsToConvertEndsTheList) {
  const int64_t sid = session("s");
  insert(sid, 1, "a", "p");
  insert(sid, 2, "b", "p");
  RawDb raw(dbPath());
  raw.exec("UPDATE screenshots SET captured_at = 'gestern' WHERE id = 2");
  for (const std::string& search : {std::string(), std::string("p")}) {
    auto got = ListFiltered(search);
    ASSERT_FALSE(got) << search;
    EXPECT_NE(got.error().text().find("captured_at"), std::string::npos) << got.error().text();
  }
}

TEST_F(DbTest, LoadJPEGOfMissingOrDeletedIdIsNoRows) {
  const int64_t sid = session("s");
  insert(sid, 1, "a", "p");
  RawDb raw(dbPath());
  raw.exec("DELETE FROM screenshots");
  for (const int64_t id : {int64_t{1}, int64_t{12345}}) {
    auto bytes = LoadJPEG(id);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().kind(), ErrorKind::NoRows);
  }
}

TEST_F(DbTest, ProcessStatsCountsAfterTheBoundTopThirty) {
  const int64_t sid = session("s");
  // Process k has k+1 shots, at times 1000 and later.
  for (int k = 0; k < 35; ++k) {
    for (int j = 0; j <= k; ++j) insert(sid, 1000 + j, "", fmt::format("p{}.exe", k));
  }
  for (int j = 0; j < 50; ++j) insert(sid, 2000 + j, "", "");
  insert(sid, 999, "", "late.exe");  // exactly at the bound: not counted

  auto stats = ProcessStats(FromUnixMs(999), std::chrono::minutes(5));
  ASSERT_TRUE(stats);
  ASSERT_EQ(stats->size(), 30u);
  EXPECT_EQ((*stats)[0].ProcessName, "");
  EXPECT_EQ((*stats)[0].Count, 50);
  EXPECT_EQ((*stats)[1].ProcessName, "p34.exe");
  EXPECT_EQ((*stats)[1].Count, 35);
  for (const auto& s : *stats) EXPECT_NE(s.ProcessName, "late.exe");
  for (size_t i = 1; i < stats->size(); ++i) EXPECT_GE((*stats)[i - 1].Count, (*stats)[i].Count);
}

// A commit after the commit, or on a transaction moved away, is an error,
// not a crash.
TEST(SqliteTransaction, CommitAfterCommitOrMoveFails) {
  TempDir dir;
  auto conn = sqlite::Connection::open(dir.file("t.db"));
  ASSERT_TRUE(conn);
  ASSERT_TRUE(conn->exec("CREATE TABLE t (x INTEGER)"));
  auto tx = sqlite::Transaction::begin(*conn);
  ASSERT_TRUE(tx);
  ASSERT_TRUE(conn->exec("INSERT INTO t VALUES (1)"));
  ASSERT_TRUE(tx->commit());
  auto again = tx->commit();
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is(ErrorKind::Invalid)) << again.error().text();

  auto first = sqlite::Transaction::begin(*conn);
  ASSERT_TRUE(first);
  sqlite::Transaction second = std::move(*first);
  EXPECT_FALSE(first->commit());
  EXPECT_TRUE(second.commit());
}

TEST(DbClosed, OperationsFailAfterClose) {
  TempDir tmp;
  ASSERT_TRUE(Open(tmp.str()));
  Close();
  Close();  // a second close is harmless
  EXPECT_FALSE(NewSession("s"));
  EXPECT_FALSE(Insert({.SessionID = 1, .CapturedAt = FromUnixMs(1), .WindowTitle = "", .ProcessName = "", .Width = 1,
                       .Height = 1, .Jpeg = {}}));
  EXPECT_FALSE(List());
  EXPECT_FALSE(ListFiltered("x"));
  EXPECT_FALSE(LoadJPEG(1));
  EXPECT_FALSE(ProcessStats(FromUnixMs(0), std::chrono::minutes(5)));
  auto stats = Stats();
  ASSERT_FALSE(stats);
  EXPECT_EQ(stats.error().text(), "database is closed");
}

}  // namespace
}  // namespace kestrune::db
