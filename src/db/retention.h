// Deleting old or chosen screenshots and giving freed space back to the file
// system. Every operation uses the one connection of db.h and reports to the
// event log.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/error.h"
#include "common/timefmt.h"
#include "db/db.h"

namespace kestrune::db {

// Deletes screenshots captured before the same local clock time `days`
// calendar days ago; returns how many went. Days below 1 delete nothing.
Result<int64_t> Cleanup(int days);
// Cleanup as if the present were `now`.
Result<int64_t> CleanupAt(TimePoint now, int days);

// Count and JPEG bytes of the screenshots with fromMs <= captured_at <= toMs.
Result<Totals> CountRange(int64_t fromMs, int64_t toMs);
// Deletes the screenshots CountRange counts; returns how many went.
Result<int64_t> DeleteRange(int64_t fromMs, int64_t toMs);

// Compacts the file when at least 64 MiB and a fifth of it are free.
void MaybeVacuum();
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
