// The database at the size users reach, with the page layout of real shots:
// blobs of 8-16 KB overflow their leaf pages as 150 KB JPEGs do, titles and
// processes as desktops give them. For 20,000 and 200,000 rows:
//   opening a file of the earlier layout (builds what is missing),
//   List / ListFiltered / Stats warm and cold, against a bare sqlite3 loop
//     over the same query (cold: the file dropped from the page cache with
//     posix_fadvise, as /proc/sys/vm/drop_caches is not writable everywhere),
//   a stored shot's database work (Insert + Stats, as the tray's status
//     callback asks) against a bare insert,
//   a range deletion of a quarter of the rows and a compaction while a
//     writer stores a shot every 250 ms: the longest wait of a store as a
//     ratio to a 1 s capture interval, and the sizes left on disk.
// The databases live under KESTRUNE_BENCH_DIR (default /var/tmp), on disk.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "capture/testing/clock.h"
#include "db/db.h"
#include "db/retention.h"
#include "eventlog/eventlog.h"

namespace fs = std::filesystem;
using namespace kestrune;
using namespace std::chrono;

namespace {

fs::path root() {
  if (const char* d = std::getenv("KESTRUNE_BENCH_DIR")) return d;
  return "/var/tmp";
}

double msSince(steady_clock::time_point t0) { return duration<double, std::milli>(steady_clock::now() - t0).count(); }

// A file as the recorder wrote it before the list index and the totals.
void generate(const fs::path& file, int rows) {
  fs::remove(file);
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  const std::string sql = fmt::format(
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
      "CREATE TABLE sessions (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, started_at INTEGER NOT NULL);"
      "CREATE TABLE screenshots (id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),"
      " captured_at INTEGER NOT NULL, window_title TEXT NOT NULL DEFAULT '', process_name TEXT NOT NULL DEFAULT '',"
      " monitor_count INTEGER NOT NULL DEFAULT 1, width INTEGER NOT NULL DEFAULT 0, height INTEGER NOT NULL DEFAULT 0,"
      " jpeg_data BLOB NOT NULL);"
      "CREATE INDEX idx_ss_time ON screenshots(captured_at);"
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {0} / 1000)"
      " INSERT INTO sessions SELECT i + 1, 'Sitzung ' || i, 1700000000 + i * 3600 FROM n;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {0} - 1)"
      " INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count, width, height,"
      " jpeg_data) SELECT i / 1000 + 1, 1700000000000 + i * 2000,"
      " CASE i % 8"
      "  WHEN 0 THEN 'Re: Angebot Nr. ' || (i % 977) || ' fuer die Wartung - Posteingang - Mozilla Thunderbird'"
      "  WHEN 1 THEN 'capture_loop.cpp - kestrune - Visual Studio Code'"
      "  WHEN 2 THEN 'Wetter Berlin - 14 Tage Vorhersage ' || (i % 31) || ' - Google Chrome'"
      "  WHEN 3 THEN 'Bericht Quartal ' || (i % 4 + 1) || ' final (2).docx - Word'"
      "  WHEN 4 THEN 'Umsatz ' || (2020 + i % 5) || '.xlsx - Excel'"
      "  WHEN 5 THEN 'Chat | Team Entwicklung | Microsoft Teams'"
      "  WHEN 6 THEN 'C:\\Users\\anna\\Documents\\Projekte\\Kunde ' || (i % 53)"
      "  ELSE 'notizen.txt - Editor' END,"
      " CASE i % 8 WHEN 0 THEN 'thunderbird.exe' WHEN 1 THEN 'Code.exe' WHEN 2 THEN 'chrome.exe'"
      "  WHEN 3 THEN 'WINWORD.EXE' WHEN 4 THEN 'EXCEL.EXE' WHEN 5 THEN 'ms-teams.exe' WHEN 6 THEN 'explorer.exe'"
      "  ELSE 'notepad.exe' END,"
      " 1 + (i % 5 = 0), 1920, 1080, randomblob(8192 + abs(random()) % 8192) FROM n;"
      "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);",
      rows);
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "generate: %s\n", err);
    std::exit(1);
  }
  sqlite3_close(db);
}

// Drops the file (and its log) from the page cache.
void evict(const fs::path& dir) {
  for (const char* name : {"recorder.db", "recorder.db-wal"}) {
    const int fd = ::open((dir / name).c_str(), O_RDONLY);
    if (fd < 0) continue;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
  }
}

double bareList(const fs::path& file, bool filtered) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  std::string sql =
      "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count, s.width, s.height"
      " FROM screenshots s JOIN sessions ss ON s.session_id = ss.id";
  if (filtered) sql += " WHERE s.window_title LIKE ?1 OR s.process_name LIKE ?1";
  sql += " ORDER BY s.captured_at ASC";
  const auto t0 = steady_clock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  if (filtered) sqlite3_bind_text(st, 1, "%chrome%", -1, SQLITE_STATIC);
  int64_t sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int64(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 3) +
           sqlite3_column_bytes(st, 4);
  }
  sqlite3_finalize(st);
  const double ms = msSince(t0);
  sqlite3_close(db);
  if (sum == 42) std::puts("");
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double timed(const std::function<void()>& f) {
  const auto t0 = steady_clock::now();
  f();
  return msSince(t0);
}

uint64_t dirBytes(const fs::path& dir) {
  uint64_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) n += e.file_size();
  }
  return n;
}

// Stores a shot every 250 ms on its own thread while `work` runs; returns the
// longest time one store waited.
double longestStoreDuring(const std::function<void()>& work) {
  std::atomic<bool> done{false};
  double longest = 0;
  const auto sid = db::NewSession(fmt::format("bench-{}", steady_clock::now().time_since_epoch().count()));
  std::vector<uint8_t> jpeg(150 * 1024, 0x5A);
  std::thread writer([&] {
    while (!done) {
      const auto t0 = steady_clock::now();
      (void)db::Insert({.SessionID = sid.value_or(1), .CapturedAt = NowMs(), .WindowTitle = "Bericht.txt - Editor",
                        .ProcessName = "notepad.exe", .Width = 1920, .Height = 1080, .Jpeg = jpeg});
      (void)db::Stats();
      longest = std::max(longest, msSince(t0));
      std::this_thread::sleep_for(250ms);
    }
  });
  work();
  done = true;
  writer.join();
  return longest;
}

void run(int rows) {
  const fs::path base = root() / fmt::format("kestrune-bench-real-{}", rows);
  fs::create_directories(base);
  const fs::path tmpl = base / "template.db";
  if (!fs::exists(tmpl)) {
    const double g = timed([&] { generate(tmpl, rows); });
    std::printf("[%d] generated the template in %.1f s\n", rows, g / 1000);
  }
  const fs::path dir = base / "work";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(tmpl, dir / "recorder.db");
  evict(dir);
  std::printf("[%d] file %.0f MB\n", rows, static_cast<double>(fs::file_size(dir / "recorder.db")) / 1e6);

  const double open = timed([&] { (void)db::Open(dir.string()); });
  std::printf("[%d] first open of the earlier layout (cold): %.0f ms\n", rows, open);

  for (const bool cold : {true, false}) {
    const char* how = cold ? "cold" : "warm";
    std::vector<double> list, filtered, bare, bareFiltered;
    size_t n = 0, nf = 0;
    for (int r = 0; r < (cold ? 2 : 5); ++r) {
      if (cold) {
        db::Close();
        evict(dir);
        (void)db::Open(dir.string());
      }
      list.push_back(timed([&] { n = db::List()->size(); }));
      if (cold) evict(dir);
      filtered.push_back(timed([&] { nf = db::ListFiltered("chrome")->size(); }));
      if (cold) evict(dir);
      bare.push_back(bareList(dir / "recorder.db", false));
      if (cold) evict(dir);
      bareFiltered.push_back(bareList(dir / "recorder.db", true));
    }
    std::printf("[%d] %s List %zu rows: %.1f ms; bare loop %.1f ms; RATIO %.2f\n", rows, how, n, median(list),
                median(bare), median(list) / median(bare));
    std::printf("[%d] %s ListFiltered(chrome) %zu rows: %.1f ms; bare loop %.1f ms; RATIO %.2f\n", rows, how, nf,
                median(filtered), median(bareFiltered), median(filtered) / median(bareFiltered));
  }

  // A stored shot's database work, in processor time.
  {
    const auto sid = db::NewSession("bench-insert");
    std::vector<uint8_t> jpeg(150 * 1024, 0x33);
    sqlite3* bare = nullptr;
    sqlite3_open((dir / "bare.db").c_str(), &bare);
    sqlite3_exec(bare,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE IF NOT EXISTS s(id INTEGER PRIMARY KEY, t INTEGER, title TEXT, jpeg BLOB);",
                 nullptr, nullptr, nullptr);
    std::vector<double> ours, stats, ref;
    for (int r = 0; r < 15; ++r) {
      auto t0 = capture::ThreadCpuTime();
      (void)db::Insert({.SessionID = sid.value_or(1), .CapturedAt = NowMs(), .WindowTitle = "Bericht.txt - Editor",
                        .ProcessName = "notepad.exe", .Width = 1920, .Height = 1080, .Jpeg = jpeg});
      auto t1 = capture::ThreadCpuTime();
      (void)db::Stats();
      auto t2 = capture::ThreadCpuTime();
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(bare, "INSERT INTO s(t, title, jpeg) VALUES(1, 'Bericht.txt - Editor', ?)", -1, &st,
                         nullptr);
      sqlite3_bind_blob(st, 1, jpeg.data(), static_cast<int>(jpeg.size()), SQLITE_STATIC);
      sqlite3_step(st);
      sqlite3_finalize(st);
      auto t3 = capture::ThreadCpuTime();
      ours.push_back(duration<double, std::milli>(t1 - t0).count());
      stats.push_back(duration<double, std::milli>(t2 - t1).count());
      ref.push_back(duration<double, std::milli>(t3 - t2).count());
    }
    sqlite3_close(bare);
    std::printf("[%d] stored shot: Insert %.2f ms + Stats %.2f ms cpu; bare insert %.2f ms; RATIO %.2f\n", rows,
                median(ours), median(stats), median(ref), (median(ours) + median(stats)) / median(ref));
  }

  // A quarter of the rows deleted by range, then a compaction, while shots
  // are stored every 250 ms.
  {
    int64_t deleted = 0;
    const double delMs = timed([&] {
      const double longest = longestStoreDuring([&] {
        deleted = db::DeleteRange(1700000000000, 1700000000000 + int64_t{rows / 4} * 2000 - 1).value_or(-1);
      });
      std::printf("[%d] range deletion: longest store wait %.0f ms; RATIO to a 1 s interval %.2f\n", rows, longest,
                  longest / 1000);
    });
    std::printf("[%d] range deletion of %lld rows: %.1f s; then wal %.1f MB, directory %.1f MB\n", rows,
                static_cast<long long>(deleted), delMs / 1000,
                static_cast<double>(fs::file_size(dir / "recorder.db-wal")) / 1e6,
                static_cast<double>(dirBytes(dir)) / 1e6);
    // The storage budget cutting 5 % of what is left (the oldest shots),
    // while shots are stored: its batches are the range deletion's.
    {
      const int64_t limit = db::Stats()->Bytes / 100 * 95;
      int64_t trimmed = 0;
      const double budgetMs = timed([&] {
        const double longest = longestStoreDuring([&] { trimmed = db::TrimToBudget(limit).value_or(-1); });
        std::printf("[%d] storage budget: longest store wait %.0f ms; RATIO to a 1 s interval %.2f\n", rows, longest,
                    longest / 1000);
      });
      std::printf("[%d] storage budget, down to 95 %% of a limit 5 %% below the stored bytes: %lld rows in %.1f s\n",
                  rows, static_cast<long long>(trimmed), budgetMs / 1000);
    }
    const double vacMs = timed([&] {
      const double longest = longestStoreDuring([&] { (void)db::Vacuum(); });
      std::printf("[%d] compaction: longest store wait %.0f ms; RATIO to a 1 s interval %.2f\n", rows, longest,
                  longest / 1000);
    });
    std::printf("[%d] compaction: %.1f s; then wal %.1f MB, directory %.1f MB (live JPEG bytes %.1f MB)\n", rows,
                vacMs / 1000, static_cast<double>(fs::file_size(dir / "recorder.db-wal")) / 1e6,
                static_cast<double>(dirBytes(dir)) / 1e6, static_cast<double>(db::Stats()->Bytes) / 1e6);
  }
  db::Close();
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {20000, 200000};
  if (argc > 1) sizes = {std::atoi(argv[1])};
  for (const int rows : sizes) run(rows);
  return 0;
}
