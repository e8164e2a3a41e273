// Running totals per quarter of an hour of capture time, so that counting a
// long range reads a few thousand small rows instead of a page per shot.
// Quarters of UTC time rather than local days: every time zone's midnight
// falls on a quarter hour, and a trigger cannot know the zone the reader
// will count in. Like the file's other totals they are kept by triggers made
// of SQLite's own functions only, so every writer of the file (an earlier
// version of this program, the sqlite3 shell) keeps them right.

#include <algorithm>

#include "db/handle.h"
#include "db/quarters.h"

namespace kestrune::db::detail {

namespace {

// The start of a capture time's quarter, rounded down also for times before 1970.
#define KQ_START(t) "(" t " - ((" t " % 900000) + 900000) % 900000)"
// The bytes of a shot as the range counts give them: its JPEG and its text.
#define KQ_TEXT(id) "COALESCE((SELECT bytes FROM shot_text WHERE shot_id = " id "), 0)"

// Triggers on shot_text: it is dropped and made anew when all text is deleted.
constexpr const char* kQuarterTextTriggers =
    "CREATE TRIGGER IF NOT EXISTS sq_text_insert AFTER INSERT ON shot_text BEGIN"
    " UPDATE shot_quarters SET bytes = bytes + NEW.bytes"
    "  WHERE start = (SELECT " KQ_START("captured_at") " FROM screenshots WHERE id = NEW.shot_id); END;"
    // Taken with its shot the text finds no shot any more: the shot's own trigger counted it.
    "CREATE TRIGGER IF NOT EXISTS sq_text_delete AFTER DELETE ON shot_text BEGIN"
    " UPDATE shot_quarters SET bytes = bytes - OLD.bytes"
    "  WHERE start = (SELECT " KQ_START("captured_at") " FROM screenshots WHERE id = OLD.shot_id); END;";

constexpr const char* kQuarters =
    "DROP TRIGGER IF EXISTS sq_insert;"
    "DROP TRIGGER IF EXISTS sq_delete;"
    "DROP TRIGGER IF EXISTS sq_update;"
    "DROP TRIGGER IF EXISTS sq_text_insert;"
    "DROP TRIGGER IF EXISTS sq_text_delete;"
    "DROP TABLE IF EXISTS shot_quarters;"
    "CREATE TABLE shot_quarters ("
    " start INTEGER PRIMARY KEY,"
    " shots INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL);"
    "INSERT INTO shot_quarters (start, shots, bytes)"
    " SELECT " KQ_START("s.captured_at") " AS q, COUNT(*), SUM(LENGTH(s.jpeg_data) + " KQ_TEXT("s.id") ")"
    " FROM screenshots s GROUP BY q;"
    "CREATE TRIGGER sq_insert AFTER INSERT ON screenshots BEGIN"
    " INSERT OR IGNORE INTO shot_quarters (start, shots, bytes) VALUES (" KQ_START("NEW.captured_at") ", 0, 0);"
    " UPDATE shot_quarters SET shots = shots + 1, bytes = bytes + LENGTH(NEW.jpeg_data) + " KQ_TEXT("NEW.id")
    "  WHERE start = " KQ_START("NEW.captured_at") "; END;"
    // Before the delete: the shot's text is still there to be counted out.
    "CREATE TRIGGER sq_delete BEFORE DELETE ON screenshots BEGIN"
    " UPDATE shot_quarters SET shots = shots - 1, bytes = bytes - LENGTH(OLD.jpeg_data) - " KQ_TEXT("OLD.id")
    "  WHERE start = " KQ_START("OLD.captured_at") ";"
    " DELETE FROM shot_quarters WHERE start = " KQ_START("OLD.captured_at") " AND shots <= 0; END;"
    "CREATE TRIGGER sq_update AFTER UPDATE OF captured_at, jpeg_data ON screenshots BEGIN"
    " UPDATE shot_quarters SET shots = shots - 1, bytes = bytes - LENGTH(OLD.jpeg_data) - " KQ_TEXT("NEW.id")
    "  WHERE start = " KQ_START("OLD.captured_at") ";"
    " INSERT OR IGNORE INTO shot_quarters (start, shots, bytes) VALUES (" KQ_START("NEW.captured_at") ", 0, 0);"
    " UPDATE shot_quarters SET shots = shots + 1, bytes = bytes + LENGTH(NEW.jpeg_data) + " KQ_TEXT("NEW.id")
    "  WHERE start = " KQ_START("NEW.captured_at") "; END;";

constexpr int64_t kQuarterMs = 900000;

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

Result<bool> initQuarters(sqlite::Connection& conn) {
  {
    auto present = conn.prepare(
        "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('shot_quarters', 'sq_insert', 'sq_delete', 'sq_update',"
        " 'sq_text_insert', 'sq_text_delete')");
    if (!present) return fail(present.error());
    if (auto row = present->stepRow(); !row) return fail(row.error());
    if (present->columnInt64(0) == 6) return false;
  }
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  if (auto s = conn.exec(kQuarters); !s) return fail(s.error());
  if (auto s = conn.exec(kQuarterTextTriggers); !s) return fail(s.error());
  if (auto s = tx->commit(); !s) return fail(s.error());
  return true;
}

Status dropQuarterText(sqlite::Connection& conn) {
  return conn.exec(
      "UPDATE shot_quarters SET bytes = bytes - x.b FROM"
      " (SELECT " KQ_START("s.captured_at") " AS q, SUM(t.bytes) AS b"
      "  FROM shot_text t JOIN screenshots s ON s.id = t.shot_id GROUP BY q) AS x"
      " WHERE shot_quarters.start = x.q");
}

Status restoreQuarterTextTriggers(sqlite::Connection& conn) { return conn.exec(kQuarterTextTriggers); }

Result<RangeCount> countRange(sqlite::Connection& conn, int64_t fromMs, int64_t toMs) {
  RangeCount out;
  if (toMs < fromMs) return out;
  // The whole quarters inside the range come from their totals, the shots of
  // the partial ones at its ends from their rows.
  // Times beyond a few million years are counted from their rows, so that no bound overflows.
  constexpr int64_t kFar = int64_t{1} << 60;
  const int64_t first = -floorDiv(-std::max(fromMs, -kFar), kQuarterMs) * kQuarterMs;  // first whole quarter
  const int64_t end = floorDiv(std::min(toMs, kFar) + 1, kQuarterMs) * kQuarterMs;     // after the last one
  auto rows = [&](int64_t lo, int64_t hi) -> Status {
    if (hi < lo) return {};
    auto lease = conn.cached(
        "SELECT COUNT(*), COALESCE(SUM(LENGTH(jpeg_data) + " KQ_TEXT("screenshots.id") "), 0)"
        " FROM screenshots WHERE captured_at >= ? AND captured_at <= ?");
    if (!lease) return fail(lease.error());
    (*lease)->bind(1, lo).bind(2, hi);
    if (auto row = (*lease)->stepRow(); !row) return row;
    out.count += (*lease)->columnInt64(0);
    out.bytes += (*lease)->columnInt64(1);
    return {};
  };
  if (first >= end) {
    if (auto s = rows(fromMs, toMs); !s) return fail(s.error());
    return out;
  }
  {
    auto lease = conn.cached(
        "SELECT COALESCE(SUM(shots), 0), COALESCE(SUM(bytes), 0) FROM shot_quarters WHERE start >= ? AND start < ?");
    if (!lease) return fail(lease.error());
    (*lease)->bind(1, first).bind(2, end);
    if (auto row = (*lease)->stepRow(); !row) return fail(row.error());
    out.count = (*lease)->columnInt64(0);
    out.bytes = (*lease)->columnInt64(1);
  }
  if (auto s = rows(fromMs, first - 1); !s) return fail(s.error());
  if (auto s = rows(end, toMs); !s) return fail(s.error());
  return out;
}

#undef KQ_START
#undef KQ_TEXT

}  // namespace kestrune::db::detail
