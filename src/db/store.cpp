// Index of this file:
//   [SECTION] The connection and the schema
//   [SECTION] Reading rows
//   [SECTION] Running totals and schema set-up
//   [SECTION] Shared with retention (detail)
//   [SECTION] Opening and closing
//   [SECTION] Writing: sessions and screenshots
//   [SECTION] Reading: lists, images, statistics

#include "db/db.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "common/file.h"
#include "common/text.h"
#include "db/handle.h"
#include "db/quarters.h"
#include "db/queries.h"
#include "eventlog/eventlog.h"

namespace kestrune::db {

namespace {

// [SECTION] The connection and the schema

struct Handle {
  detail::TurnLock turn;
  // All guarded by the turn. A path without a connection is a file that
  // must be open but could not be reopened (after a compaction): each use
  // tries again.
  std::optional<sqlite::Connection> conn;
  std::string path;
  int failReopens = 0;  // tests: the next reopens fail
  std::chrono::milliseconds lockWait = kDefaultLockWait;  // kept for a reopened connection
};

Handle& handle() {
  static Handle h;
  return h;
}

constexpr const char* kPragmas = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
// Deleted screenshots are overwritten with zeros in the file (whatever the
// SQLite build's default), and the write-ahead log, which those zeros pass
// through, is cut back to 16 MiB after each checkpoint instead of keeping its
// largest size.
constexpr const char* kBoundedPragmas = "PRAGMA secure_delete=ON; PRAGMA journal_size_limit=16777216;";

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS sessions ("
    " id INTEGER PRIMARY KEY,"
    " name TEXT NOT NULL UNIQUE,"
    " started_at INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS screenshots ("
    " id INTEGER PRIMARY KEY,"
    " session_id INTEGER NOT NULL REFERENCES sessions(id),"
    " captured_at INTEGER NOT NULL,"
    " window_title TEXT NOT NULL DEFAULT '',"
    " process_name TEXT NOT NULL DEFAULT '',"
    " monitor_count INTEGER NOT NULL DEFAULT 1,"
    " width INTEGER NOT NULL DEFAULT 0,"
    " height INTEGER NOT NULL DEFAULT 0,"
    " jpeg_data BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_ss_time ON screenshots(captured_at);";


// [SECTION] Reading rows

// Fills a record that is reused across rows, so a long list allocates
// nothing per row. The columns are those of detail::kListSelect.
Status readScreenshot(const sqlite::Statement& st, Screenshot& s) {
  sqlite::RowReader row(st);
  int64_t capturedAt = 0;
  row.integer(0, "id", s.ID);
  row.text(1, "name", s.SessionName);
  row.integer(2, "captured_at", capturedAt);
  row.text(3, "window_title", s.WindowTitle);
  row.text(4, "process_name", s.ProcessName);
  row.integer(5, "monitor_count", s.MonitorCount);
  row.integer(6, "width", s.Width);
  row.integer(7, "height", s.Height);
  s.CapturedAt = FromUnixMs(capturedAt);
  return row.status();
}

// Runs while the caller holds the connection, so inserts wait until the list is read.
// The visitor sees one reused record per row.
Status listQuery(sqlite::Connection& conn, std::string_view sql,
                 const std::function<void(sqlite::Statement&)>& bindArgs, const ListVisitor& visit) {
  auto st = conn.prepare(sql);
  if (!st) return fail(st.error());
  if (bindArgs) bindArgs(*st);
  Screenshot rec;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return {};
    if (auto s = readScreenshot(*st, rec); !s) return s;
    visit(rec);
  }
}

// The list for a search text; the whole list for an empty one.
Status searchQuery(const std::string& text, const ListVisitor& visit) {
  const std::string folded = FoldForSearch(text);
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  if (folded.empty()) return listQuery(locked->conn, detail::kListQuery, nullptr, visit);
  auto broad = detail::markTextHits(locked->conn, folded, detail::FtsQuery(folded));
  if (!broad) return fail(broad.error());
  return listQuery(
      locked->conn, *broad ? detail::kBroadFilteredQuery : detail::kFilteredQuery,
      [&folded](sqlite::Statement& st) { st.bind(1, std::string_view(folded)); }, visit);
}

// A search asked shot by shot, for lists read a page at a time: the marks
// of its text once, then each row's title, program and lines.
class RowMatcher {
 public:
  // The first page of a search marks only what is quick to mark, until the deadline.
  static Result<RowMatcher> make(sqlite::Connection& conn, const std::string& search, bool firstPage,
                                 std::chrono::steady_clock::time_point deadline) {
    RowMatcher m;
    m.folded_ = FoldForSearch(search);
    if (m.folded_.empty()) return m;
    auto broad = detail::markTextHits(conn, m.folded_, detail::FtsQuery(m.folded_),
                                      firstPage ? detail::Marking::FirstPage : detail::Marking::NextPage, deadline);
    if (!broad) return fail(broad.error());
    m.broad_ = *broad;
    return m;
  }
  Result<bool> operator()(sqlite::Connection& conn, const Screenshot& s) const {
    if (folded_.empty() || detail::textContains(s.WindowTitle, folded_) ||
        detail::textContains(s.ProcessName, folded_)) {
      return true;
    }
    return detail::shotShowsText(conn, s.ID, folded_, broad_);
  }

 private:
  std::string folded_;
  bool broad_ = false;
};

// Steps through a list query's rows, telling `take` of each whether it
// matches, until the rows end (true) or `take` says stop (false).
Result<bool> matchRows(sqlite::Connection& conn, sqlite::Statement& st, const RowMatcher& matches,
                       const std::function<bool(const Screenshot&, bool)>& take) {
  Screenshot rec;
  for (;;) {
    auto row = st.step();
    if (!row) return fail(row.error());
    if (!*row) return true;
    if (auto s = readScreenshot(st, rec); !s) return fail(s.error());
    auto hit = matches(conn, rec);
    if (!hit) return fail(hit.error());
    if (!take(rec, *hit)) return false;
  }
}

// [SECTION] Running totals and schema set-up

Result<Totals> readTotals(sqlite::Connection& conn) {
  auto lease = conn.cached("SELECT shots, bytes FROM screenshot_totals WHERE id = 1");
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  if (auto row = st.stepRow(); !row) return fail(row.error());
  return Totals{st.columnInt64(0), st.columnInt64(1)};
}

// The running totals of Stats: one row, kept exact by triggers in the file
// itself, so every writer of the file (an older version of this program or a
// hand-made change included) keeps them right and Stats never reads the table.
constexpr const char* kTotals =
    "DROP TRIGGER IF EXISTS ss_totals_insert;"
    "DROP TRIGGER IF EXISTS ss_totals_delete;"
    "DROP TRIGGER IF EXISTS ss_totals_update;"
    "DROP TABLE IF EXISTS screenshot_totals;"
    "CREATE TABLE screenshot_totals ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " shots INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL);"
    "INSERT INTO screenshot_totals (id, shots, bytes)"
    " SELECT 1, COUNT(*), COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots;"
    "CREATE TRIGGER ss_totals_insert AFTER INSERT ON screenshots BEGIN"
    " UPDATE screenshot_totals SET shots = shots + 1, bytes = bytes + LENGTH(NEW.jpeg_data) WHERE id = 1; END;"
    "CREATE TRIGGER ss_totals_delete AFTER DELETE ON screenshots BEGIN"
    " UPDATE screenshot_totals SET shots = shots - 1, bytes = bytes - LENGTH(OLD.jpeg_data) WHERE id = 1; END;"
    "CREATE TRIGGER ss_totals_update AFTER UPDATE OF jpeg_data ON screenshots BEGIN"
    " UPDATE screenshot_totals SET bytes = bytes - LENGTH(OLD.jpeg_data) + LENGTH(NEW.jpeg_data) WHERE id = 1; END;";

// Creates what is missing of the schema, the list index and the totals, in
// one transaction; a file that has all of them is not written to at all.
// True when something was built.
Result<bool> initSchema(sqlite::Connection& conn) {
  int64_t tables = 0, totals = 0;
  {
    // Finalized before the build: a running read would lock the table.
    auto present = conn.prepare(
        "SELECT COALESCE(SUM(name IN ('sessions', 'screenshots', 'idx_ss_time', 'idx_ss_list')), 0),"
        " COALESCE(SUM(name IN ('screenshot_totals', 'ss_totals_insert', 'ss_totals_delete',"
        " 'ss_totals_update')), 0) FROM sqlite_master");
    if (!present) return fail(present.error());
    if (auto row = present->stepRow(); !row) return fail(row.error());
    tables = present->columnInt64(0);
    totals = present->columnInt64(1);
  }
  if (tables == 4 && totals == 4) return false;
  {
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx) return fail(tx.error());
    if (auto s = conn.exec(kSchema); !s) return fail(s.error());
    if (auto s = conn.exec(detail::kListIndex); !s) return fail(s.error());
    if (totals != 4) {
      if (auto s = conn.exec(kTotals); !s) return fail(s.error());
    }
    if (auto s = tx->commit(); !s) return fail(s.error());
  }
  return true;
}

// Opens the file with its settings and its schema.
Result<sqlite::Connection> openFile(const std::string& path, std::chrono::milliseconds lockWait) {
  auto conn = sqlite::Connection::open(path);
  if (!conn) return fail(conn.error());
  // Before the first statement: another process may hold the lock right now.
  conn->busyTimeout(lockWait);
  if (auto s = conn->exec(kPragmas); !s) return fail(s.error());
  if (auto s = conn->exec(kBoundedPragmas); !s) return fail(s.error());
  if (const int rc = detail::registerSearchFunctions(conn->handle()); rc != SQLITE_OK) return fail(conn->error(rc));
  detail::noteDataChanged();  // marks of a search belong to the file they were made in
  // The index and the totals are new in files written before them: building
  // them reads every row once, so that one-time wait is logged.
  const auto start = std::chrono::steady_clock::now();
  auto built = initSchema(*conn);
  if (!built) return fail(built.error());
  if (auto s = detail::initTextSchema(*conn); !s) return fail(s.error());
  auto builtQuarters = detail::initQuarters(*conn);
  if (!builtQuarters) return fail(builtQuarters.error());
  if (*built || *builtQuarters) {
    auto now = readTotals(*conn);
    if (!now) return fail(now.error());
    if (now->Count > 0) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      eventlog::Add("Datenbank: Index und Summen ueber {} Screenshots angelegt ({:.1f} s)", now->Count, took.count());
    }
  }
  return conn;
}

// Opens the file again in place of a connection that was closed for a
// compaction; called with the turn held.
Status reopenLocked(Handle& h) {
  if (h.failReopens > 0) {
    --h.failReopens;
    return fail("datenbank erneut oeffnen: kein Platz auf dem Geraet (test)", ErrorKind::Io);
  }
  auto reopened = openFile(h.path, h.lockWait);
  if (!reopened) return fail(Error::wrap("datenbank erneut oeffnen", reopened.error()));
  h.conn = std::move(*reopened);
  return {};
}

}  // namespace

// [SECTION] Shared with retention (detail)

namespace detail {

Result<Locked> acquire() {
  Handle& h = handle();
  Turn turn(h.turn);
  if (!h.conn && !h.path.empty()) {
    if (auto s = reopenLocked(h); !s) return fail(s.error());
  }
  if (!h.conn) return fail("database is closed");
  return Locked{std::move(turn), *h.conn};
}

std::mutex& bulkMutex() {
  static std::mutex mu;
  return mu;
}

std::string filePath() {
  Handle& h = handle();
  Turn turn(h.turn);
  return h.path;
}

Status truncateLog(sqlite::Connection& conn) { return conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

Status adoptCompacted(Locked locked, const std::string& compacted) {
  sqlite::Connection& conn = locked.conn;
  {
    // What was stored while the copy was made has higher ids than anything
    // in the copy: nothing is deleted meanwhile (bulkMutex). The no-op update
    // makes the commit write, and so sync, the copy.
    auto attach = conn.prepare("ATTACH DATABASE ? AS compacted");
    if (!attach) return fail(attach.error());
    attach->bind(1, std::string_view(compacted));
    if (auto s = attach->run(); !s) return s;
  }
  Status carried = conn.exec("PRAGMA compacted.synchronous=FULL");
  if (carried) {
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx) carried = fail(tx.error());
    if (carried) {
      carried = conn.exec(
          "INSERT INTO compacted.sessions SELECT * FROM main.sessions"
          " WHERE id > (SELECT COALESCE(MAX(id), 0) FROM compacted.sessions);"
          "INSERT INTO compacted.screenshots SELECT * FROM main.screenshots"
          " WHERE id > (SELECT COALESCE(MAX(id), 0) FROM compacted.screenshots);"
          "UPDATE compacted.screenshot_totals SET id = 1;");
    }
    if (carried) carried = tx->commit();
  }  // rolled back here unless committed, before the copy is detached
  (void)conn.exec("DETACH DATABASE compacted");
  if (!carried) return carried;

  Handle& h = handle();
  const std::string path = h.path;
  h.conn.reset();  // the last connection: SQLite folds its log into the file and removes it
  const Status renamed = file::Rename(compacted, path);
  // A failed reopen (the disk full for a moment) keeps the path: the next
  // use of the database tries again, so it is never left closed.
  if (auto s = reopenLocked(h); !s) return fail(Error::wrap("datenbank nach komprimierung oeffnen", s.error()));
  return renamed;
}

Status deleteOrphanedSessions(sqlite::Connection& conn) {
  // The newest session is spared: the capture loop may have opened it and
  // not stored its first screenshot yet. Removing it would hide every later
  // screenshot of that session from the lists.
  return conn.exec(
      "DELETE FROM sessions WHERE id NOT IN (SELECT DISTINCT session_id FROM screenshots)"
      " AND id <> (SELECT MAX(id) FROM sessions)");
}

namespace {
struct ChangeRecord {
  std::mutex mu;
  ChangeCounts counts;
  std::function<void()> hook;
};
ChangeRecord& changeRecord() {
  static ChangeRecord r;
  return r;
}
void noteChange(uint64_t inserted, uint64_t deleted) {
  noteDataChanged();
  std::function<void()> hook;
  {
    ChangeRecord& r = changeRecord();
    std::lock_guard lk(r.mu);
    r.counts.inserted += inserted;
    r.counts.deleted += deleted;
    hook = r.hook;
  }
  if (hook) hook();
}
}  // namespace

void noteInserted(uint64_t n) { noteChange(n, 0); }
void noteDeleted(uint64_t n) { noteChange(0, n); }

}  // namespace detail

ChangeCounts Changes() {
  detail::ChangeRecord& r = detail::changeRecord();
  std::lock_guard lk(r.mu);
  return r.counts;
}

void SetChangeHook(std::function<void()> hook) {
  detail::ChangeRecord& r = detail::changeRecord();
  std::lock_guard lk(r.mu);
  r.hook = std::move(hook);
}

// [SECTION] Opening and closing

Status Open(const std::string& outputDir) {
  // The directory holds screen contents; a new database file and SQLite's
  // companion files (which copy its mode) are readable by the user only.
  if (auto s = file::CreatePrivateDirs(outputDir); !s) return s;
  const std::string path = file::Join(outputDir, kFileName);
  // A link would put the recording wherever it points.
  if (auto s = file::RequireRegularOrMissing(path); !s) return s;
  if (auto s = file::EnsurePrivateFile(path); !s) return s;
  // Made before us or by other rules (an existing 0755 directory, a file
  // from an older version): private now. Best effort, as on file systems
  // without modes.
  (void)file::MakePrivate(outputDir);
  for (const char* companion : {"", "-wal", "-shm"}) (void)file::MakePrivate(path + companion);
  // A compaction cut short by a quit or kill left its copy.
  const std::string compacted = path + std::string(kCompactSuffix);
  (void)file::Remove(compacted);
  (void)file::Remove(compacted + "-journal");

  auto conn = openFile(path, kDefaultLockWait);
  if (!conn) return fail(conn.error());

  Handle& h = handle();
  detail::Turn turn(h.turn);
  h.conn = std::move(*conn);  // a second Open replaces (and closes) the first
  h.path = path;
  h.lockWait = kDefaultLockWait;
  return {};
}

void SetLockWait(std::chrono::milliseconds wait) {
  auto locked = detail::acquire();
  if (!locked) return;
  locked->conn.busyTimeout(wait);
  handle().lockWait = wait;  // guarded by the turn that acquire holds
}

// [SECTION] Writing: sessions and screenshots

Result<int64_t> NewSession(const std::string& name) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto st = locked->conn.prepare("INSERT INTO sessions (name, started_at) VALUES (?, ?)");
  if (!st) return fail(st.error());
  const auto secs = std::chrono::floor<std::chrono::seconds>(Clock::now()).time_since_epoch().count();
  st->bind(1, name).bind(2, static_cast<int64_t>(secs));
  if (auto s = st->run(); !s) return fail(s.error());
  return locked->conn.lastInsertId();
}

Result<int64_t> Insert(const NewScreenshot& shot) {
  int64_t id = 0;
  {
    auto locked = detail::acquire();
    if (!locked) return fail(locked.error());
    auto lease = locked->conn.cached(
        "INSERT INTO screenshots (session_id, captured_at, window_title, process_name, monitor_count, width, height,"
        " jpeg_data) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!lease) return fail(lease.error());
    sqlite::Statement& st = **lease;
    st.bind(1, shot.SessionID)
        .bind(2, ToUnixMs(shot.CapturedAt))
        .bind(3, shot.WindowTitle)
        .bind(4, shot.ProcessName)
        .bind(5, shot.MonitorCount)
        .bind(6, shot.Width)
        .bind(7, shot.Height)
        .bindBlob(8, shot.Jpeg);
    if (auto s = st.run(); !s) return fail(s.error());
    id = locked->conn.lastInsertId();
    detail::noteDataChanged();
  }
  detail::noteInserted(1);
  return id;
}

// [SECTION] Reading: lists, images, statistics

Result<std::vector<Screenshot>> List() { return ListFiltered(""); }

Result<std::vector<Screenshot>> ListFiltered(const std::string& search) {
  std::vector<Screenshot> out;
  auto s = searchQuery(search, [&out](const Screenshot& row) { out.push_back(row); });
  if (!s) return fail(s.error());
  return out;
}

Status ListEach(const std::string& search, const ListVisitor& visit) { return searchQuery(search, visit); }

Status ListEachAfter(int64_t capturedMs, int64_t id, const ListVisitor& visit) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  return listQuery(
      locked->conn, detail::kListAfterQuery, [&](sqlite::Statement& st) { st.bind(1, capturedMs).bind(2, id); },
      visit);
}

Status ListPage(const std::string& search, ListCursor& cursor, const PageLimits& limits, const ListVisitor& visit) {
  if (cursor.done) return {};
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  const auto start = std::chrono::steady_clock::now();
  sqlite::Connection& conn = locked->conn;
  // Half the time at most for the marks, the rest for the rows.
  const auto deadline = limits.time >= std::chrono::hours(1) ? std::chrono::steady_clock::time_point::max()
                                                             : start + limits.time / 2;
  auto matches =
      RowMatcher::make(conn, search, cursor.newestMs == INT64_MIN && cursor.newestId == INT64_MIN, deadline);
  if (!matches) return fail(matches.error());
  auto lease = conn.cached(std::string(detail::kListPageQuery));
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  st.bind(1, cursor.capturedMs).bind(2, cursor.id);
  size_t taken = 0, looked = 0;
  ListCursor at = cursor;
  auto ended = matchRows(conn, st, *matches, [&](const Screenshot& s, bool hit) {
    at.capturedMs = ToUnixMs(s.CapturedAt);
    at.id = s.ID;
    if (at.newestMs == INT64_MIN && at.newestId == INT64_MIN) {
      at.newestMs = at.capturedMs;
      at.newestId = at.id;
    }
    ++looked;
    if (hit) {
      visit(s);
      ++taken;
    }
    if (taken >= limits.matches || looked >= limits.rows) return false;
    return std::chrono::steady_clock::now() - start < limits.time;
  });
  if (!ended) return fail(ended.error());
  at.done = *ended;
  cursor = at;
  return {};
}

Result<ListCursor> ListMatchesAfter(const std::string& search, int64_t capturedMs, int64_t id, const ListVisitor& visit) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  sqlite::Connection& conn = locked->conn;
  auto matches = RowMatcher::make(conn, search, true, std::chrono::steady_clock::time_point::max());
  if (!matches) return fail(matches.error());
  auto st = conn.prepare(detail::kListAfterQuery);
  if (!st) return fail(st.error());
  st->bind(1, capturedMs).bind(2, id);
  ListCursor at{.done = true};
  auto ended = matchRows(conn, *st, *matches, [&](const Screenshot& s, bool hit) {
    at.newestMs = ToUnixMs(s.CapturedAt);
    at.newestId = s.ID;
    if (hit) visit(s);
    return true;
  });
  if (!ended) return fail(ended.error());
  return at;
}

Result<std::vector<uint8_t>> LoadJPEG(int64_t id) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto lease = locked->conn.cached("SELECT jpeg_data FROM screenshots WHERE id = ?");
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  st.bind(1, id);
  if (auto row = st.stepRow(); !row) return fail(row.error());
  const auto bytes = st.columnBlob(0);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Result<std::vector<ProcessStat>> ProcessStats(TimePoint since, std::chrono::milliseconds gapCap) {
  struct Tally {
    int64_t count = 0;
    int64_t ms = 0;
  };
  std::unordered_map<std::string, Tally> byName;
  // Per session: its latest shot so far and the process that shot counts for.
  std::unordered_map<int64_t, std::pair<int64_t, Tally*>> lastOf;
  {
    auto locked = detail::acquire();
    if (!locked) return fail(locked.error());
    auto st = locked->conn.prepare(detail::kProcessStatsQuery);
    if (!st) return fail(st.error());
    st->bind(1, ToUnixMs(since));
    std::string name;
    for (;;) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      sqlite::RowReader read(*st);
      int64_t sid = 0, at = 0;
      read.integer(0, "session_id", sid);
      read.integer(1, "captured_at", at);
      read.text(2, "process_name", name);
      if (!read.status()) return fail(read.status().error());
      Tally& t = byName[name];
      ++t.count;
      auto [it, first] = lastOf.try_emplace(sid, at, &t);
      if (!first) {
        it->second.second->ms += std::min(at - it->second.first, static_cast<int64_t>(gapCap.count()));
        it->second = {at, &t};
      }
    }
  }
  std::vector<ProcessStat> out;
  out.reserve(byName.size());
  for (auto& [name, t] : byName) out.push_back({name, t.count, t.ms / 1000});
  const auto before = [](const ProcessStat& a, const ProcessStat& b) {
    return a.Count != b.Count ? a.Count > b.Count : a.ProcessName < b.ProcessName;
  };
  const size_t keep = std::min(out.size(), kProcessStatsRows);
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(), before);
  out.resize(keep);
  return out;
}

Result<Totals> Stats() {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto totals = readTotals(locked->conn);
  if (!totals) return fail(totals.error());
  auto text = detail::textBytes(locked->conn);
  if (!text) return fail(text.error());
  totals->Bytes += *text;
  return totals;
}

void Close() {
  Handle& h = handle();
  detail::Turn turn(h.turn);
  h.conn.reset();
  h.path.clear();
  h.failReopens = 0;
}

void FailReopensForTest(int n) {
  Handle& h = handle();
  detail::Turn turn(h.turn);
  h.failReopens = n;
}

}  // namespace kestrune::db
