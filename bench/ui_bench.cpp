// The main window's figures on databases shaped like a user's: 200,000 shots
// of a month whose rows overflow into their own pages as real JPEGs do
// (random blobs of 8 to 16 KB), 60-character window titles of a few dozen
// programs, and 1,000,000 rows with small blobs for the list's memory.
//
// Each figure stands beside its physical reference: the bare SQLite loop for
// the list and the search, the bare TurboJPEG decode for a shot. With a
// display (DISPLAY set) it also opens the real window: time to the first
// frame, CPU of an idle open window, resident memory before, during and after.
//
//   ui_bench [rows] [list,views,memory,decode,hover,window]   data kept in $KESTRUNE_BENCH_DATA (/var/tmp/kestrune-bench-data)
#include <malloc.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <algorithm>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "db/db.h"
#include "db/retention.h"
#include "ui/mainwindow.h"
#include "ui/views/gallery.h"
#include "ui/views/stats.h"
#include "ui/views/thumbs.h"
#include "ui/views/vacuum.h"

namespace {

using namespace kestrune;
// The calling thread's processor time: the machine these figures are taken
// on is shared, and waiting for a core is not the code's cost.
struct Clock {
  using time_point = double;  // ms
  // Adds whole seconds and nanoseconds of the calling thread's CPU clock as milliseconds, e.g. 1 s
  // and 500,000 ns give 1000.5 ms; work done on other threads is not counted.
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
};
using Wall = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Only meaningful for a start taken from Clock::now, since it subtracts thread CPU milliseconds.
double msSince(Clock::time_point t) { return Clock::now() - t; }
// Elapsed steady-clock time, which includes disk waits and work handed to other threads; used
// where the result arrives from elsewhere.
double wallMsSince(Wall::time_point t) { return std::chrono::duration<double, std::milli>(Wall::now() - t).count(); }

// User plus system time of the whole process, so unlike Clock it counts every thread, e.g. the
// window's own threads; utime 1 s 200,000 us and stime 300,000 us give 1000 + 500 = 1500 ms.
double cpuMs() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

// Reads the VmRSS line in kB; atol skips the blanks after the label and stops at " kB". Returns 0
// if the line or file is missing, which makes any difference taken from it meaningless.
long rssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// sync first so dirty pages are written and can be evicted; writing 3 drops the page cache plus
// dentries and inodes. Without permission the open or flush fails, the stream is false, and
// callers skip their cold figures.
bool dropCaches() {
  sync();
  std::ofstream f("/proc/sys/vm/drop_caches");
  f << "3\n";
  return static_cast<bool>(f.flush());
}

// Data is kept here across runs so the large databases are built only once.
fs::path dataDir() {
  const char* d = std::getenv("KESTRUNE_BENCH_DATA");
  return d ? fs::path(d) : fs::path("/var/tmp/kestrune-bench-data");
}

// A month of shots at 13 s apart (200,000 over 30 days), titles from real
// programs, blobs of 8 to 16 KB (or 64 bytes for the memory figure).
std::string makeDb(int rows, bool bigBlobs) {
  // The directory name carries the row count and blob kind, e.g. 200000 rows with big blobs give
  // "ui-200000-real", so each combination has its own database.
  const fs::path dir = dataDir() / fmt::format("ui-{}-{}", rows, bigBlobs ? "real" : "small");
  // "ready" is written only after a complete build, so a directory without it, such as one from an
  // interrupted build, is wiped and built again.
  if (fs::exists(dir / "ready")) return dir.string();
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The schema and the session row come from the application's own code; the bulk rows then go in
  // through raw SQLite. If NewSession fails, the session id falls back to 0.
  db::Open(dir.string());
  const int64_t sid = db::NewSession("2026-11-01_08-00-00").value_or(0);
  db::Close();
  sqlite3* conn = nullptr;
  sqlite3_open((dir / "recorder.db").c_str(), &conn);
  // The recursive CTE yields i from 0 to rows-1, one shot each 13,000 ms. The program is (i / 37)
  // % 8, so runs of 37 shots share a program and the 8 rotate; the title gets " " plus i % 97 so
  // titles vary. For i = 300: 300 / 37 = 8, 8 % 8 = 0, suffix 9. Big blobs are 8192 to 16383
  // bytes. One transaction keeps it to a single commit.
  const std::string sql = fmt::format(
      "CREATE TEMP TABLE progs(k INTEGER PRIMARY KEY, proc TEXT, title TEXT);"
      "INSERT INTO progs VALUES"
      " (0, 'chrome.exe', 'Kestrune Issue Tracker - Offene Aufgaben der Woche - Google Chrome'),"
      " (1, 'WINWORD.EXE', 'Quartalsbericht Vertrieb Q3 2026 (Entwurf).docx - Word'),"
      " (2, 'EXCEL.EXE', 'Budgetplanung 2027 - Abteilung Entwicklung.xlsx - Excel'),"
      " (3, 'Code.exe', 'loop.cpp - kestrune - Visual Studio Code [Administrator]'),"
      " (4, 'OUTLOOK.EXE', 'Posteingang - max.mustermann@example.com - Outlook'),"
      " (5, 'Teams.exe', 'Besprechung: Wochenplanung Team Plattform | Microsoft Teams'),"
      " (6, 'explorer.exe', 'C:\\Users\\Max\\Documents\\Projekte\\Kestrune\\Entwuerfe'),"
      " (7, 'firefox.exe', 'Wetter in Hamburg - 14 Tage Vorhersage - Mozilla Firefox');"
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {})"
      " INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count, width,"
      " height, jpeg_data)"
      " SELECT {}, 1793520000000 + i * 13000, p.title || ' ' || (i % 97), p.proc, 1, 3200, 1080, {}"
      " FROM n JOIN progs p ON p.k = (i / 37) % 8;"
      "COMMIT;",
      rows - 1, sid, bigBlobs ? "randomblob(8192 + abs(random()) % 8192)" : "randomblob(64)");
  char* err = nullptr;
  // Every later figure needs this data, so any SQL error ends the program.
  if (sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "make db: %s\n", err ? err : "?");
    std::exit(1);
  }
  sqlite3_close(conn);
  // The marker comes last, only after the commit succeeded.
  std::ofstream(dir / "ready") << "ok\n";
  std::printf("(made %s with %d rows)\n", dir.c_str(), rows);
  return dir.string();
}

// The reference: the same query stepped by bare SQLite, its columns read
// and dropped.
double bareList(const std::string& dir, const char* where) {
  sqlite3* conn = nullptr;
  // Opened read-only and separately from db::Open, so the reference shares no state with the
  // application's connection.
  sqlite3_open_v2((dir + "/recorder.db").c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
  // The same columns the list reads, without the blob; `where` is appended verbatim, so callers
  // pass it with a leading space.
  const std::string sql = std::string(
                              "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count,"
                              " s.width, s.height FROM screenshots s JOIN sessions ss ON s.session_id = ss.id") +
                          where + " ORDER BY s.captured_at ASC";
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr);
  // The timer starts after prepare, so only stepping and column reads are counted.
  const auto t = Clock::now();
  size_t sink = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    // Reading the title's byte count makes SQLite fetch that column, as the real list must.
    sink += static_cast<size_t>(sqlite3_column_int64(st, 0)) + static_cast<size_t>(sqlite3_column_bytes(st, 3));
  }
  const double ms = msSince(t);
  sqlite3_finalize(st);
  sqlite3_close(conn);
  // Using the sum in a branch gives the reads an observable effect, so the loop cannot be dropped
  // as unused.
  if (sink == 1) std::puts("");
  return ms;
}

void listFigures(int rows) {
  const std::string dir = makeDb(rows, true);
  std::printf("\n== %d shots, real page layout (%s)\n", rows, dir.c_str());
  // The cold figure is only taken when the page cache can actually be dropped; otherwise it would
  // be a warm figure under a cold label.
  if (dropCaches()) {
    db::Open(dir);
    auto t = Clock::now();
    auto cold = ui::LoadShots("");
    std::printf("list, cold cache:   %8.1f ms\n", msSince(t));
    db::Close();
    // Dropped again so the bare reference also starts cold rather than reusing pages the list just
    // read.
    dropCaches();
    std::printf("  bare SQLite cold: %8.1f ms\n", bareList(dir, ""));
  } else {
    std::printf("list, cold cache: not measured (page cache cannot be dropped here)\n");
  }
  db::Open(dir);
  double best = 1e9;
  // Best of three warm runs, to cut noise from the shared machine.
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    auto l = ui::LoadShots("");
    best = std::min(best, msSince(t));
  }
  {
    auto t = Clock::now();
    // Counts rows through the storage layer alone, separating the database read from what
    // LoadShots builds on top.
    size_t n = 0;
    (void)db::ListEach("", [&n](const db::Screenshot&) { ++n; });
    std::printf("  ListEach alone:   %8.1f ms\n", msSince(t));
  }
  const double ref = bareList(dir, "");
  // RATIO is bare time over ours: 1.0 means as fast as the bare loop, below 1 slower.
  std::printf("list, warm:         %8.1f ms   bare SQLite %6.1f ms   RATIO %.2f\n", best, ref, ref / best);

  ui::galleryState g = ui::newGalleryState();
  double search = 1e9;
  // Typing the word one letter at a time; the best keystroke is kept, with the bare LIKE on both
  // columns as reference.
  for (const char* q : {"W", "Wo", "Woc", "Woch", "Woche"}) {
    g.searchText = q;
    auto t = Clock::now();
    ui::applySearch(g);
    search = std::min(search, msSince(t));
  }
  const double refSearch =
      bareList(dir, " WHERE s.window_title LIKE '%Woche%' OR s.process_name LIKE '%Woche%'");
  double worst = 0, back = 0;
  // Deleting the letters again: worst keeps the slowest step, and back ends as the time of the
  // last step, the empty query that restores the full list.
  for (const char* q : {"Woch", "Woc", "Wo", "W", ""}) {
    g.searchText = q;
    auto t = Clock::now();
    ui::applySearch(g);
    worst = std::max(worst, msSince(t));
    back = msSince(t);
  }
  std::printf("search keystroke:   %8.1f ms (narrow), %.1f ms worst   bare LIKE %6.1f ms   RATIO %.2f\n", search,
              worst, refSearch, refSearch / search);
  std::printf("back to full list:  %8.1f ms   full list read %6.1f ms   RATIO %.2f\n", back, best, best / back);
  // While recording: shots are stored during the search, so the kept full
  // list is behind the file when the search is cleared.
  {
    // The steady-clock count makes the session name unique per run.
    const auto sid = db::NewSession(fmt::format("bench-{}", Wall::now().time_since_epoch().count()));
    // 150 KB of one repeated byte as each stored shot's payload.
    std::vector<uint8_t> jpeg(150 * 1024, 0x5A);
    double stale = 1e9;
    for (int r = 0; r < 3; ++r) {
      g.searchText = "Woche";
      ui::applySearch(g);
      // Each inserted shot lies after the last generated one: base + rows * 13,000 + r * 100,000 +
      // i * 2,000; the largest offset is 200,000 + 18,000 = 218,000 ms.
      for (int i = 0; i < 10; ++i) {
        (void)db::Insert({.SessionID = sid.value_or(1), .CapturedAt = FromUnixMs(1793520000000 + int64_t{rows} * 13000 + r * 100000 + i * 2000),
                          .WindowTitle = "Bericht.txt - Editor", .ProcessName = "notepad.exe", .Width = 1920,
                          .Height = 1080, .Jpeg = jpeg});
      }
      // Clearing the search after the inserts measures the path where the kept full list is behind
      // the file.
      g.searchText = "";
      auto t = Clock::now();
      ui::applySearch(g);
      stale = std::min(stale, msSince(t));
    }
    std::printf("back to full list with 10 shots stored meanwhile: %6.1f ms   full list read %6.1f ms   RATIO %.2f"
                "   (budget 100 ms: RATIO %.2f)\n",
                stale, best, best / stale, 100 / stale);
    // The kept data set stays as it was made.
    (void)db::DeleteRange(1793520000000 + int64_t{rows} * 13000, 1793520000000 + int64_t{rows} * 13000 + 400000);
  }

  // A playback step without the decode: the blob read and the day's shots.
  g.searchText = "";
  // Back to the full list before stepping, so stepBy walks the unfiltered shots; the figure is the
  // average over 2000 steps.
  ui::applySearch(g);
  const int steps = 2000;
  auto t = Clock::now();
  for (int i = 0; i < steps; ++i) ui::stepBy(g, 1);
  const double step = msSince(t) / steps;
  std::printf("playback step:      %8.3f ms without the decode (%zu shots that day)\n", step, g.dayEntries.size());
  db::Close();
}

// The statistics over all time and the clean-up preview of 30 days, against
// the bare SQLite loop of the same aggregate.
void viewFigures(int rows) {
  const std::string dir = makeDb(rows, true);
  db::Open(dir);
  ui::statsState s = ui::newStatsState();
  // All time, so the aggregate spans every row like the bare GROUP BY below.
  s.period = ui::PeriodAll;
  double stats = 1e9;
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    ui::load(s);
    stats = std::min(stats, msSince(t));
  }
  sqlite3* conn = nullptr;
  sqlite3_open_v2((dir + "/recorder.db").c_str(), &conn, SQLITE_OPEN_READONLY, nullptr);
  // Steps and discards every row; as in bareList, prepare is outside the timed part.
  auto bare = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(conn, sql, -1, &st, nullptr);
    auto t = Clock::now();
    while (sqlite3_step(st) == SQLITE_ROW) {
    }
    const double ms = msSince(t);
    sqlite3_finalize(st);
    return ms;
  };
  const double refStats = bare(
      "SELECT process_name, COUNT(*) AS cnt FROM screenshots WHERE captured_at > 0 GROUP BY process_name"
      " ORDER BY cnt DESC LIMIT 30");
  std::printf("statistics, all time: %6.1f ms   bare query %6.1f ms   RATIO %.2f   (%zu programs)\n", stats, refStats,
              refStats / stats, s.data.size());

  ui::vacuumState v = ui::newVacuumState();
  // The last 30 days of the data: its newest shot is 2026-11-30.
  ui::setDate(v.fromPick, FromUnixMs(1793520000000 + int64_t{rows - 1} * 13000 - int64_t{30} * 86400000));
  ui::setDate(v.toPick, FromUnixMs(1793520000000 + int64_t{rows - 1} * 13000));
  double preview = 1e9, previewCold = -1;
  // The cold preview is timed by wall clock because disk reads are waits, not thread CPU;
  // previewCold stays -1 when caches cannot be dropped.
  if (dropCaches()) {
    db::Close();
    dropCaches();
    db::Open(dir);
    auto t = Wall::now();
    ui::runPreview(v, NowMs());
    previewCold = wallMsSince(t);
  }
  for (int i = 0; i < 3; ++i) {
    auto t = Clock::now();
    ui::runPreview(v, NowMs());
    preview = std::min(preview, msSince(t));
  }
  std::printf("clean-up preview, 30 days, cold cache: %6.1f ms wall (budget 100 ms: RATIO %.2f)\n", previewCold,
              100 / previewCold);
  // The BETWEEN bounds take in every captured_at here, so the reference counts and sums all rows,
  // not only 30 days.
  const double refPreview = bare("SELECT COUNT(*), SUM(LENGTH(jpeg_data)) FROM screenshots WHERE captured_at BETWEEN 0 AND 9e15");
  std::printf("clean-up preview, 30 days: %6.1f ms (%lld shots)   bare COUNT/SUM over all rows %6.1f ms   RATIO %.2f"
              "   (budget 100 ms: RATIO %.2f)\n",
              preview, static_cast<long long>(v.previewCount), refPreview, refPreview / preview, 100 / preview);
  sqlite3_close(conn);
  db::Close();
}

void memoryFigures(int rows) {
  const std::string dir = makeDb(rows, false);
  db::Open(dir);
  // Returning freed heap to the system before and after makes the RSS difference reflect what the
  // list keeps alive.
  malloc_trim(0);
  const long before = rssKb();
  auto list = ui::LoadShots("");
  malloc_trim(0);
  const long after = rssKb();
  size_t titles = 0;
  for (size_t i = 0; i < list->size(); ++i) titles += list->title(i).size();
  // Bytes the list reports, minus the title characters, per shot, e.g. 1,000,000 rows reporting 60
  // MB with 40 MB of titles give 20 bytes a shot.
  const double perShot = static_cast<double>(list->bytes() - titles) / static_cast<double>(list->size());
  std::printf("list memory at %d: %.1f bytes per shot beyond the title (titles %.1f bytes each); RSS +%.1f MB\n",
              rows, perShot, static_cast<double>(titles) / static_cast<double>(list->size()),
              static_cast<double>(after - before) / 1024);
  db::Close();
}

// A 3200 x 1080 desktop-like picture, encoded as the recorder does (q 80).
std::vector<uint8_t> desktopJpeg() {
  const int w = 3200, h = 1080;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      // Text-like rows: alternating 14-pixel bands, within them two of every three 7-pixel
      // columns, leaving the first 40 pixels of each 640-pixel stretch blank.
      const bool textLine = (y / 14) % 2 == 0 && (x / 7) % 3 != 0 && x % 640 > 40;
      // A dark bar over the top 30 rows, light background below.
      const uint8_t base = static_cast<uint8_t>(y < 30 ? 60 : 235);
      // In the light area text pixels are 235 - 180 plus (x * 7 + y) % 40, i.e. 55 to 94, giving
      // the encoder edges to work on.
      p[0] = p[1] = p[2] = textLine ? static_cast<uint8_t>(base - 180 + (x * 7 + y) % 40) : base;
    }
  }
  tjhandle c = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // RGB input with a row pitch of w * 3, 4:2:0 chroma subsampling, quality 80.
  tjCompress2(c, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_420, 80, 0);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(c);
  return bytes;
}

void decodeFigures() {
  const auto jpeg = desktopJpeg();
  kestrune::jpeg::Image img;
  // One decode first, so a picture that cannot be decoded stops here instead of timing failures.
  if (auto s = kestrune::jpeg::Decode(jpeg, img); !s) {
    std::printf("decode failed: %s\n", s.error().text().c_str());
    return;
  }
  double ours = 1e9, bare = 1e9;
  // Full-size RGBA target: 4 bytes for each of 3200 x 1080 pixels.
  std::vector<uint8_t> buf(3200u * 1080 * 4);
  tjhandle d = tjInitDecompress();
  // The two decoders alternate within each round and the best of ten is kept for each, so both see
  // the same machine conditions.
  for (int i = 0; i < 10; ++i) {
    auto t = Clock::now();
    (void)kestrune::jpeg::Decode(jpeg, img);
    ours = std::min(ours, msSince(t));
    t = Clock::now();
    tjDecompress2(d, jpeg.data(), jpeg.size(), buf.data(), 3200, 3200 * 4, 1080, TJPF_RGBA, 0);
    bare = std::min(bare, msSince(t));
  }
  tjDestroy(d);
  std::printf("\ndecode 3200x1080 (%zu KB): %.1f ms   bare TurboJPEG %.1f ms   RATIO %.2f\n", jpeg.size() / 1024,
              ours, bare, bare / ours);
}

// The scrub bar's hover picture: from the request to the picture being
// ready, for shots of real JPEGs (3200 x 1080 desktops), with the file cold
// and warm; against the 50 ms it may take and a full-size decode.
void hoverFigures() {
  // A fixed directory of 600 copies of the same desktop JPEG, 13 s apart, built once and marked
  // ready.
  const fs::path dir = dataDir() / "hover-real";
  const auto jpeg = desktopJpeg();
  if (!fs::exists(dir / "ready")) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    db::Open(dir.string());
    const int64_t sid = db::NewSession("2026-11-01_08-00-00").value_or(1);
    for (int i = 0; i < 600; ++i) {
      (void)db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(1793520000000 + int64_t{i} * 13000),
                        .WindowTitle = "Quartalsbericht Vertrieb Q3 2026 (Entwurf).docx - Word",
                        .ProcessName = "WINWORD.EXE", .Width = 3200, .Height = 1080, .Jpeg = jpeg});
    }
    db::Close();
    std::ofstream(dir / "ready") << "ok\n";
  }
  db::Open(dir.string());
  std::mutex mu;
  std::condition_variable cv;
  int readyCount = 0;
  // The callback counts finished pictures under mu and wakes waiters; hover waits on that count.
  ui::ThumbCache cache([&] {
    std::lock_guard lk(mu);
    ++readyCount;
    cv.notify_all();
  });
  // The wall time until the picture of id is there.
  auto hover = [&](int64_t id) {
    const auto t = Wall::now();
    int seen = 0;
    {
      std::lock_guard lk(mu);
      seen = readyCount;
    }
    if (cache.get(id, 200)) return wallMsSince(t);
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return readyCount > seen; });
    lk.unlock();
    if (!cache.get(id, 200)) std::printf("hover: no picture for %lld\n", static_cast<long long>(id));
    return wallMsSince(t);
  };
  std::vector<double> cold, warm;
  for (int i = 0; i < 5; ++i) {
    // Each cold sample drops the caches and reopens the database; ids 100, 190 up to 460 are far
    // apart so none is cached yet.
    if (dropCaches()) {
      db::Close();
      dropCaches();
      db::Open(dir.string());
      cold.push_back(hover(100 + i * 90));
    }
  }
  // Warm ids 50, 75 up to 525; id 50 was the first of them, so the next call is served from the
  // cache.
  for (int i = 0; i < 20; ++i) warm.push_back(hover(50 + i * 25));
  const double again = hover(50);  // from the cache
  std::sort(cold.begin(), cold.end());
  std::sort(warm.begin(), warm.end());
  double full = 1e9;
  kestrune::jpeg::Image img;
  for (int i = 0; i < 5; ++i) {
    auto t = Wall::now();
    (void)kestrune::jpeg::Decode(jpeg, img);
    full = std::min(full, wallMsSince(t));
  }
  // With 20 sorted samples the median is index 10, and back() is the worst.
  const double warmMed = warm[warm.size() / 2];
  // The work itself in processor time, without the waits for a core that a
  // shared machine adds to the wall-clock figures above.
  double work = 1e9;
  // Read plus reduced decode for ids 60 to 330 in thread CPU time, without the cache or its waits.
  for (int i = 0; i < 10; ++i) {
    const auto t = Clock::now();
    auto bytes = db::LoadJPEG(60 + i * 30);
    kestrune::jpeg::Image small;
    if (bytes) (void)kestrune::jpeg::DecodeReduced(*bytes, 200, small);
    work = std::min(work, msSince(t));
  }
  std::printf("hover picture work (read + 1/8 decode), processor time: %.1f ms   budget 50 ms: RATIO %.2f\n", work,
              50 / work);
  // Without cold samples both the label and the value say so, and 0.0 is printed.
  std::printf("\nhover picture (3200x1080, %zu KB): warm median %.1f ms, worst %.1f ms; cold %s%.1f ms; cached %.3f ms\n",
              jpeg.size() / 1024, warmMed, warm.back(), cold.empty() ? "not measured " : "worst ",
              cold.empty() ? 0.0 : cold.back(), again);
  std::printf("  budget 50 ms: RATIO %.2f warm, %.2f cold;   full-size decode %.1f ms: RATIO %.2f\n", 50 / warmMed,
              cold.empty() ? 0.0 : 50 / cold.back(), full, full / warmMed);
  db::Close();
}

void windowFigures(int rows) {
  // The window can only open with a display, so without DISPLAY nothing here runs.
  if (!std::getenv("DISPLAY")) {
    std::printf("\nwindow: not measured (no DISPLAY)\n");
    return;
  }
  const std::string dir = makeDb(rows, true);
  const fs::path trace = fs::temp_directory_path() / "kestrune-bench-trace.txt";
  // A trace file left from an earlier run would end the wait for the first frame at once.
  fs::remove(trace);
  // Set before opening, so the window is told where to write the trace; the file appearing marks
  // the first frame.
  setenv("KESTRUNE_UI_TRACE", trace.c_str(), 1);
  db::Open(dir);
  malloc_trim(0);
  const long rssBefore = rssKb();
  const double cpuBefore = cpuMs();
  auto t = Wall::now();
  ui::OpenMainWindow(ui::View::Gallery);
  while (!fs::exists(trace) && wallMsSince(t) < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const double cpuOpen = cpuMs();
  std::printf("\nOpenMainWindow to the first frame at %d shots: %.0f ms (warm), %.0f ms of processor time\n", rows,
              wallMsSince(t), cpuOpen - cpuBefore);
  // Two seconds to settle before the open window's resident memory is read.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long rssOpen = rssKb();
  const double cpu0 = cpuMs();
  const auto idle = Wall::now();
  std::this_thread::sleep_for(std::chrono::seconds(20));
  // Process CPU as a share of wall time, e.g. 40 ms over 20,000 ms is 0.2 % of one core.
  const double idleCpu = (cpuMs() - cpu0) / wallMsSince(idle) * 100;
  std::printf("open idle window: %.2f %% of one core over 20 s\n", idleCpu);
  ui::CloseMainWindow();
  while (ui::MainWindowOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  malloc_trim(0);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long rssAfter = rssKb();
  if (std::getenv("KESTRUNE_BENCH_SMAPS")) {
    std::ifstream in("/proc/self/smaps");
    std::string line, name;
    std::map<std::string, long> byName;
    while (std::getline(in, line)) {
      // Mapping header lines start with a hex address range, its '-' within the first 16
      // characters; the Rss lines after it are summed under that mapping's name.
      if (line.size() > 0 && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16) {
        const auto sp = line.find_last_of(' ');
        name = line.size() > 73 ? line.substr(73) : "[anon]";
        (void)sp;
      } else if (line.rfind("Rss:", 0) == 0) {
        byName[name] += std::atol(line.c_str() + 4);
      }
    }
    std::vector<std::pair<long, std::string>> top;
    for (auto& [n, kb] : byName) top.emplace_back(kb, n);
    // Reverse order puts the largest resident sizes first; at most 12 are printed.
    std::sort(top.rbegin(), top.rend());
    for (size_t i = 0; i < std::min<size_t>(12, top.size()); ++i) std::printf("  %8ld kB %s\n", top[i].first, top[i].second.c_str());
  }
  std::printf("resident memory: %.1f MB before, %.1f MB open, %.1f MB after closing (+%.1f MB)\n", rssBefore / 1024.0,
              rssOpen / 1024.0, rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0);
  db::Close();
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for a non-numeric argument.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 200000;
  const std::string parts = argc > 2 ? argv[2] : "list,views,memory,decode,hover,window";
  // A substring match, so any argument containing a part's name selects it, e.g. "views,hover".
  auto want = [&](const char* p) { return parts.find(p) != std::string::npos; };
  if (want("list")) listFigures(rows);
  if (want("views")) viewFigures(rows);
  if (want("memory")) {
    memoryFigures(rows);
    // The memory figure is also taken at a fixed 1,000,000 rows, whatever the rows argument.
    memoryFigures(1000000);
  }
  if (want("decode")) decodeFigures();
  if (want("hover")) hoverFigures();
  if (want("window")) windowFigures(rows);
  return 0;
}
