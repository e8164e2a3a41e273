// List and ListFiltered over 200,000 rows against a bare SQLite loop that
// steps the same query and reads the same columns without building records;
// reports the memory one Screenshot record holds.
#include <sqlite3.h>

#include "benchdir.h"
#include "db/db.h"
#include "ratio.h"

namespace {

using namespace kestrune;

// Row count for the recursive CTE in Fixture, which counts i from 0 up to kRows - 1 and so inserts
// exactly kRows rows.
constexpr int kRows = 200000;

// The db layer opens the directory and creates a session, then is closed while one raw statement
// bulk-inserts every row, and is reopened so the benchmarks list a file that already holds all of
// them.
struct Fixture {
  std::string dir;
  Fixture() : dir(bench::freshDir("list")) {
    db::Open(dir);
    // If session creation fails, the rows are inserted with session id 0.
    const int64_t sid = db::NewSession("2024-05-01_10-00-00").value_or(0);
    db::Close();
    sqlite3* conn = nullptr;
    // Opens recorder.db in the fixture directory, the same file bareLoop opens.
    sqlite3_open((dir + "/recorder.db").c_str(), &conn);
    // Titles of realistic length; one process in ten is the searched one.
    const std::string sql = fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {})"
        " INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count, width,"
        " height, jpeg_data)"
        " SELECT {}, 1714557600000 + i * 2000, 'Dokument ' || i || ' - Bearbeitungsprogramm - Projekt Kestrune',"
        " CASE WHEN i % 10 = 0 THEN 'chrome.exe' ELSE 'editor.exe' END, 1, 1920, 1080, zeroblob(64) FROM n",
        kRows - 1, sid);
    // One exec inserts all rows, 2000 ms apart; every tenth row is chrome.exe and no title
    // contains that word, so the filtered queries match 20,000 of the 200,000 rows.
    sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(conn);
    db::Open(dir);
  }
  // Runs at static destruction after main returns, closing the db layer before the directory is
  // removed.
  ~Fixture() {
    db::Close();
    std::filesystem::remove_all(dir);
  }
};

// Function-local static, so the fixture is built once, on the first benchmark's call, and shared
// by all four benchmarks.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// Counts heap bytes only when capacity exceeds 15, taken as the inline buffer size, plus one for
// the terminator: capacity 15 gives 0, capacity 40 gives 41.
size_t heapOf(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

void BM_List(benchmark::State& state) {
  // Called before the loop so building the 200,000-row fixture is not timed.
  fixture();
  size_t rows = 0;
  double perRecord = 0;
  for (auto _ : state) {
    auto all = db::List();
    if (!all) state.SkipWithError("list failed");
    rows = all->size();
    // The byte count runs inside the timed loop, so it adds to List's measured time; it counts the
    // vector's whole capacity plus each record's three string buffers.
    size_t bytes = all->capacity() * sizeof(db::Screenshot);
    for (const auto& s : *all) bytes += heapOf(s.SessionName) + heapOf(s.WindowTitle) + heapOf(s.ProcessName);
    // Average over the rows, for example 56,000,000 bytes over 200,000 rows gives 280.
    perRecord = static_cast<double>(bytes) / static_cast<double>(rows);
  }
  // Counters keep the last iteration's values.
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["bytes_per_record"] = perRecord;
}

void BM_ListFiltered(benchmark::State& state) {
  fixture();
  size_t rows = 0;
  for (auto _ : state) {
    auto found = db::ListFiltered("chrome");
    if (!found) state.SkipWithError("list failed");
    rows = found->size();
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// Prepares and steps a join of screenshots with sessions, ordered by capture time, and reads each
// column without building records; it is the baseline the List benchmarks are compared with.
void bareLoop(benchmark::State& state, bool filtered) {
  const std::string& dir = fixture().dir;
  sqlite3* conn = nullptr;
  // A second connection to the file while the db layer keeps its own open.
  sqlite3_open_v2((dir + "/recorder.db").c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr);
  std::string sql =
      "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count, s.width, s.height"
      " FROM screenshots s JOIN sessions ss ON s.session_id = ss.id";
  // The ?1 parameter is used twice but bound once, so both LIKE tests share one pattern.
  if (filtered) sql += " WHERE s.window_title LIKE ?1 OR s.process_name LIKE ?1";
  sql += " ORDER BY s.captured_at ASC";
  int64_t sum = 0;
  for (auto _ : state) {
    sqlite3_stmt* st = nullptr;
    // Prepared in each iteration so the baseline pays for preparing, as a fresh list call does.
    sqlite3_prepare_v2(conn, sql.c_str(), -1, &st, nullptr);
    // SQLITE_STATIC is enough because the pattern is a string literal that lives for the whole
    // program.
    if (filtered) sqlite3_bind_text(st, 1, "%chrome%", -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW) {
      // Summing the integers and the text byte lengths makes SQLite produce every column of every
      // row.
      sum += sqlite3_column_int64(st, 0) + sqlite3_column_bytes(st, 1) + sqlite3_column_int64(st, 2) +
             sqlite3_column_bytes(st, 3) + sqlite3_column_bytes(st, 4) + sqlite3_column_int64(st, 5) +
             sqlite3_column_int64(st, 6) + sqlite3_column_int64(st, 7);
    }
    sqlite3_finalize(st);
  }
  // Keeps the compiler from dropping the loop whose only result is sum.
  benchmark::DoNotOptimize(sum);
  sqlite3_close_v2(conn);
}

void BM_BareList(benchmark::State& state) { bareLoop(state, false); }
void BM_BareListFiltered(benchmark::State& state) { bareLoop(state, true); }

// Each bare baseline is registered before its db counterpart; five repetitions report only
// aggregates, in wall-clock milliseconds.
BENCHMARK(BM_BareList)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_List)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_BareListFiltered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ListFiltered)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Printed before the benchmarks run.
  std::printf("sizeof(Screenshot) = %zu bytes\n", sizeof(kestrune::db::Screenshot));
  // Pairs each db benchmark with its bare baseline under a label.
  return kestrune::bench::runWithRatios(argc, argv,
                                        {{"BM_List", "BM_BareList", "List vs bare sqlite3 step loop"},
                                         {"BM_ListFiltered", "BM_BareListFiltered", "ListFiltered vs bare loop"}});
}
