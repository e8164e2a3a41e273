// Insert of 150 KB image rows against a bare SQLite insert loop over the same
// bytes with the same PRAGMAs (prepared once, one commit per row).
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "db/db.h"
#include "benchdir.h"
#include "db/testbytes.h"
#include "ratio.h"

namespace {

using namespace kestrune;

using bench::freshDir;

const std::vector<uint8_t>& image() {
  static const auto bytes = testing::bytesFor(42, 150 * 1024);
  return bytes;
}

void BM_Insert(benchmark::State& state) {
  const std::string dir = freshDir("insert");
  if (!db::Open(dir)) state.SkipWithError("open failed");
  const int64_t sid = db::NewSession("bench").value_or(0);
  const std::string title = "Kestrune - Benchmark - Editor";
  const std::string proc = "editor.exe";
  int64_t t = 1700000000000;
  for (auto _ : state) {
    if (!db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(t++), .WindowTitle = title, .ProcessName = proc,
                     .Width = 1920, .Height = 1080, .Jpeg = image()})) state.SkipWithError("insert failed");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
  db::Close();
  std::filesystem::remove_all(dir);
}

void BM_BareSqliteInsert(benchmark::State& state) {
  const std::string dir = freshDir("bare");
  sqlite3* conn = nullptr;
  sqlite3_open_v2((dir + "/recorder.db").c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                  nullptr);
  sqlite3_exec(conn,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE screenshots (id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL,"
               " captured_at INTEGER NOT NULL, window_title TEXT NOT NULL DEFAULT '',"
               " process_name TEXT NOT NULL DEFAULT '', monitor_count INTEGER NOT NULL DEFAULT 1,"
               " width INTEGER NOT NULL DEFAULT 0, height INTEGER NOT NULL DEFAULT 0, jpeg_data BLOB NOT NULL);"
               "CREATE INDEX idx_ss_time ON screenshots(captured_at);",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(conn,
                     "INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count,"
                     " width, height, jpeg_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &st, nullptr);
  const std::string title = "Kestrune - Benchmark - Editor";
  const std::string proc = "editor.exe";
  int64_t t = 1700000000000;
  for (auto _ : state) {
    sqlite3_bind_int64(st, 1, 1);
    sqlite3_bind_int64(st, 2, t++);
    sqlite3_bind_text(st, 3, title.c_str(), static_cast<int>(title.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 4, proc.c_str(), static_cast<int>(proc.size()), SQLITE_STATIC);
    sqlite3_bind_int64(st, 5, 1);
    sqlite3_bind_int64(st, 6, 1920);
    sqlite3_bind_int64(st, 7, 1080);
    sqlite3_bind_blob(st, 8, image().data(), static_cast<int>(image().size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("step failed");
    sqlite3_reset(st);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(image().size()));
  sqlite3_finalize(st);
  sqlite3_close_v2(conn);
  std::filesystem::remove_all(dir);
}

// Alternating repetitions share the disk's good and bad moments.
BENCHMARK(BM_BareSqliteInsert)->MinTime(1.0)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_Insert)->MinTime(1.0)->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kestrune::bench::runWithRatios(argc, argv,
                                        {{"BM_Insert", "BM_BareSqliteInsert", "Insert rows/s vs bare sqlite3 loop"}});
}
