// The screenshot database: one process-wide SQLite handle with one
// connection; every statement of every thread runs on it one after another.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "common/timefmt.h"

namespace kestrune::db {

inline constexpr const char* kFileName = "recorder.db";
// The compacted copy beside the file while a compaction runs.
inline constexpr std::string_view kCompactSuffix = "-compact";

struct Screenshot {
  int64_t ID = 0;
  std::string SessionName;
  TimePoint CapturedAt;  // millisecond precision; format with the local-time helpers
  std::string WindowTitle;
  std::string ProcessName;
  int64_t MonitorCount = 0;
  int64_t Width = 0;
  int64_t Height = 0;
};

struct ProcessStat {
  std::string ProcessName;
  int64_t Count = 0;
  // Screen time: each shot counts until the next shot of its session, at
  // most the cap ProcessStats is given; a session's last shot counts nothing.
  int64_t Seconds = 0;
};

struct Totals {
  int64_t Count = 0;
  int64_t Bytes = 0;  // the JPEGs and the recognised text
};

// Creates the output directory (0700) and opens or creates recorder.db in it.
Status Open(const std::string& outputDir);
// How long a statement waits while another process (a user's sqlite3, a
// backup tool) holds the file's lock; kDefaultLockWait after Open. The
// capture loop sets its interval, so that a held lock costs no shot that
// could still be stored in time.
inline constexpr std::chrono::milliseconds kDefaultLockWait{2000};
void SetLockWait(std::chrono::milliseconds wait);
// The new session's row id. A taken name fails with kind AlreadyExists.
Result<int64_t> NewSession(const std::string& name);
// One screenshot to store; its texts and image are read during Insert only.
struct NewScreenshot {
  int64_t SessionID = 0;
  TimePoint CapturedAt;
  std::string_view WindowTitle;
  std::string_view ProcessName;
  int64_t MonitorCount = 1;
  int64_t Width = 0;
  int64_t Height = 0;
  std::span<const uint8_t> Jpeg;
};
// The new row's id.
Result<int64_t> Insert(const NewScreenshot& shot);
Result<std::vector<Screenshot>> List();
// The shots whose title, program or recognised text contains the search
// text, compared in their search form (FoldForSearch): no character of it
// is a wildcard. All shots for an empty search.
Result<std::vector<Screenshot>> ListFiltered(const std::string& search);
// The rows ListFiltered would return, handed one at a time to the visitor
// instead of kept (a long list in a compact form of the caller's own). The
// record is reused: copy what is kept.
using ListVisitor = std::function<void(const Screenshot&)>;
Status ListEach(const std::string& search, const ListVisitor& visit);
// The rows of the full list that come after the shot with this capture time
// and id, in list order: what was stored since a list was read.
Status ListEachAfter(int64_t capturedMs, int64_t id, const ListVisitor& visit);
// Reading the list for a search a page at a time, newest first, so that a
// text found in most shots shows its newest matches at once.
// Where the reading stands: the last shot looked at; the next page starts
// below it.
struct ListCursor {
  int64_t capturedMs = INT64_MAX;
  int64_t id = INT64_MAX;
  bool done = false;  // every shot was looked at
  // The newest shot looked at, matching or not (INT64_MIN before any).
  int64_t newestMs = INT64_MIN;
  int64_t newestId = INT64_MIN;
};
// A page ends at whichever limit comes first.
struct PageLimits {
  size_t matches = SIZE_MAX;  // shots handed to the visitor
  size_t rows = SIZE_MAX;     // shots looked at
  std::chrono::nanoseconds time = std::chrono::nanoseconds::max();
};
// Hands the next matches of ListFiltered's list, newest first, to the
// visitor and moves the cursor past the shots looked at. Pages read to the
// end give the whole list.
Status ListPage(const std::string& search, ListCursor& cursor, const PageLimits& limits, const ListVisitor& visit);
// The matches of the search after the shot with this capture time and id, in
// list order (what was stored since a list was read); the cursor's newest
// is the last shot looked at.
Result<ListCursor> ListMatchesAfter(const std::string& search, int64_t capturedMs, int64_t id, const ListVisitor& visit);
// Fails with kind NoRows when no row has the id.
Result<std::vector<uint8_t>> LoadJPEG(int64_t id);
// The 30 processes with the most shots after `since`, most first (equal
// counts by name), with their screen time; `gapCap` bounds the time one shot
// counts for (the idle time-out: a longer gap was time away).
inline constexpr size_t kProcessStatsRows = 30;
Result<std::vector<ProcessStat>> ProcessStats(TimePoint since, std::chrono::milliseconds gapCap);
Result<Totals> Stats();
void Close();

// How many rows this process has inserted and deleted since it started: a
// view compares them with what it last showed to know it is stale.
struct ChangeCounts {
  uint64_t inserted = 0;
  uint64_t deleted = 0;
  bool operator==(const ChangeCounts&) const = default;
};
ChangeCounts Changes();
// Called after rows were inserted or deleted, on the thread that changed
// them and without the connection held (an open window wakes up to follow).
void SetChangeHook(std::function<void()> hook);

// Tests only: the next n reopens of the file (after a compaction) fail, as
// on a disk full for a moment.
void FailReopensForTest(int n);

}  // namespace kestrune::db
