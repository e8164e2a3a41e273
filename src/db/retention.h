// Deleting old or chosen screenshots and giving freed space back to the file
// system. Every operation uses the one connection of db.h and reports to the
// event log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>

#include "common/error.h"
#include "common/timefmt.h"
#include "db/db.h"

namespace kestrune::db {

// Deletes screenshots captured before the same local clock time `days`
// calendar days ago; returns how many went. Days below 1 delete nothing.
Result<int64_t> Cleanup(int days);
// Cleanup as if the present were `now`.
Result<int64_t> CleanupAt(TimePoint now, int days);

// Count and bytes (JPEG and recognised text) of the screenshots with fromMs <= captured_at <= toMs,
// the newest capture time among them and the newest row id of the file then,
// which bounds a deletion to the shots counted (both 0 when there are none).
struct RangeTotals {
  int64_t Count = 0;
  int64_t Bytes = 0;
  int64_t NewestMs = 0;
  int64_t MaxID = 0;
};
Result<RangeTotals> CountRange(int64_t fromMs, int64_t toMs);
// A bulk deletion's progress, on its thread: the rows deleted so far, and
// whether the compaction after it runs.
using BulkProgress = std::function<void(int64_t deleted, bool compacting)>;
// Deletes the screenshots CountRange counts, and of them only those with a
// row id up to maxId when it is given; returns how many went.
Result<int64_t> DeleteRange(int64_t fromMs, int64_t toMs, std::optional<int64_t> maxId = std::nullopt,
                            const BulkProgress& progress = {});

// The storage budget: when the stored bytes (JPEGs and text) exceed the limit, the
// oldest screenshots are deleted, in batches that give the connection back
// between them, until the bytes are at or below 95 % of it. Returns how many
// went; 0 when the bytes were within the limit. Stops between batches when
// a stop is requested. Afterwards the file gives the space back (compacted
// once 64 MiB are free), so that the disk use follows the limit.
Result<int64_t> TrimToBudget(int64_t limitBytes, std::stop_token stop = {});
int64_t BudgetTarget(int64_t limitBytes);
// What TrimToBudget would delete now: how many of the oldest shots, and the
// capture times of the first and last of them (0 when none would go).
struct BudgetCut {
  int64_t Count = 0;
  int64_t OldestMs = 0;
  int64_t NewestMs = 0;
};
Result<BudgetCut> PreviewBudget(int64_t limitBytes);
// How many of the oldest rows, given their JPEG sizes oldest first, go so
// that `bytes` falls to `target` or below (all of them when that is not
// enough).
size_t OldestToDelete(std::span<const int64_t> sizes, int64_t bytes, int64_t target);

// Compacts the file when at least 64 MiB and a fifth of it are free; the
// compaction's failure is returned, not logged, for the caller to report once.
Status MaybeVacuum();
// Compacts the file; inserts and reads go on meanwhile.
Status Vacuum();

// Tests only: called, without the connection, between the batches of a
// deletion and after a compaction has made its copy.
void SetBulkHookForTest(std::function<void()> hook);

// SQLite's page counters of the file.
struct PageCounts {
  int64_t pageCount = 0;
  int64_t freelistCount = 0;
  int64_t pageSize = 0;
};
inline constexpr int64_t kVacuumMinFreeBytes = 64LL << 20;
// The free share in whole per cent when compaction is due, else nothing.
std::optional<int64_t> vacuumDue(const PageCounts& pages);

}  // namespace kestrune::db
