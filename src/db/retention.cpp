#include "db/retention.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "common/file.h"
#include "db/handle.h"
#include "db/quarters.h"
#include "eventlog/eventlog.h"

namespace kestrune::db {

namespace {

// Rows per batch, and the JPEG bytes after which a batch ends early: each
// freed page is zeroed through the write-ahead log, so a batch of 4 MiB keeps
// both the log and the time the connection is held small.
constexpr int kBatchRows = 128;
constexpr int64_t kBatchBytes = 4 << 20;

// What deleting a screenshot frees: its JPEG and its text (the lines it
// shares with other shots stay with them).
constexpr const char* kRowBytes =
    "LENGTH(jpeg_data) + COALESCE((SELECT bytes FROM shot_text WHERE shot_id = screenshots.id), 0)";

std::function<void()>& bulkHook() {
  static std::function<void()> hook;
  return hook;
}

// Ids of the next batch matching `where` (with the bounds as its first
// parameters) among the rows that existed when the deletion began.
// The JPEG sizes of the ids go into sizes.
Result<std::vector<int64_t>> nextBatch(sqlite::Connection& conn, const std::string& select,
                                       const std::vector<int64_t>& bounds, int64_t lastId,
                                       std::vector<int64_t>& sizes) {
  auto lease = conn.cached(select);
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  int i = 1;
  for (const int64_t b : bounds) st.bind(i++, b);
  st.bind(i, lastId).bind(i + 1, int64_t{kBatchRows});
  std::vector<int64_t> ids;
  int64_t bytes = 0;
  while (bytes < kBatchBytes) {
    auto row = st.step();
    if (!row) return fail(row.error());
    if (!*row) break;
    ids.push_back(st.columnInt64(0));
    bytes += st.columnInt64(1);
    sizes.push_back(st.columnInt64(1));
  }
  return ids;
}

Status deleteIds(sqlite::Connection& conn, const std::vector<int64_t>& ids) {
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  for (const int64_t id : ids) {
    auto lease = conn.cached("DELETE FROM screenshots WHERE id = ?");
    if (!lease) return fail(lease.error());
    if (auto s = (*lease)->bind(1, id).run(); !s) return s;
  }
  return tx->commit();
}

Result<int64_t> newestId() {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto st = locked->conn.prepare("SELECT COALESCE(MAX(id), 0) FROM screenshots");
  if (!st) return fail(st.error());
  if (auto row = st->stepRow(); !row) return fail(row.error());
  return st->columnInt64(0);
}

// After a bulk deletion: the emptied sessions go and the write-ahead log is
// emptied.
void tidyAfterDeletion() {
  auto locked = detail::acquire();
  if (!locked) return;
  (void)detail::deleteOrphanedSessions(locked->conn);  // left ones go with the next delete
  (void)detail::truncateLog(locked->conn);
}

// One batch of a bulk deletion: the next ids `select` yields, cut to the
// first keep(sizes) of them when keep is given, deleted in one transaction.
// The connection is given back before it returns. 0 when none were left.
Result<int64_t> deleteBatch(const std::string& select, const std::vector<int64_t>& bounds, int64_t lastId,
                            const std::function<size_t(const std::vector<int64_t>&)>& keep = {}) {
  int64_t n = 0;
  {
    auto locked = detail::acquire();
    if (!locked) return fail(locked.error());
    std::vector<int64_t> sizes;
    auto ids = nextBatch(locked->conn, select, bounds, lastId, sizes);
    if (!ids) return fail(ids.error());
    if (ids->empty()) return 0;
    if (keep) ids->resize(keep(sizes));
    if (auto s = deleteIds(locked->conn, *ids); !s) return fail(s.error());
    n = static_cast<int64_t>(ids->size());
  }
  detail::noteDeleted(static_cast<uint64_t>(n));
  if (bulkHook()) bulkHook()();
  return n;
}

// The end of every bulk deletion: tidied when anything went or a batch
// failed (on a nearly full disk a failed batch leaves its pages in the log,
// taking the room the retry needs), and the first failure reported over the
// count.
Result<int64_t> finishBulk(int64_t deleted, const Status& status) {
  if (deleted > 0 || !status) tidyAfterDeletion();
  if (!status) return fail(status.error());
  return deleted;
}

// Deletes the rows matching `where` in batches, each its own transaction,
// and gives the connection back between them, so that the capture loop's
// inserts never wait for more than one batch. Rows stored after the start
// (or after maxId when given) are left alone, as one statement would have
// left them. Tidies the emptied sessions and empties the write-ahead log
// after the last batch.
Result<int64_t> deleteWhere(std::string_view where, std::vector<int64_t> bounds,
                            std::optional<int64_t> maxId = std::nullopt, const BulkProgress& progress = {}) {
  std::lock_guard bulk(detail::bulkMutex());
  auto lastId = newestId();
  if (!lastId) return fail(lastId.error());
  if (maxId) *lastId = std::min(*lastId, *maxId);
  const std::string select =
      fmt::format("SELECT id, {} FROM screenshots WHERE {} AND id <= ? ORDER BY captured_at LIMIT ?", kRowBytes, where);
  int64_t deleted = 0;
  Status status;
  for (;;) {
    auto n = deleteBatch(select, bounds, *lastId);
    if (!n) status = fail(n.error());
    if (!n || *n == 0) break;
    deleted += *n;
    if (progress) progress(deleted, false);
  }
  return finishBulk(deleted, status);
}

Result<int64_t> pragmaValue(sqlite::Connection& conn, std::string_view sql) {
  auto st = conn.prepare(sql);
  if (!st) return fail(st.error());
  if (auto row = st->stepRow(); !row) return fail(row.error());
  return st->columnInt64(0);
}

Result<PageCounts> readPageCounts() {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  PageCounts p;
  auto pc = pragmaValue(locked->conn, "PRAGMA page_count");
  if (!pc) return fail(pc.error());
  auto fl = pragmaValue(locked->conn, "PRAGMA freelist_count");
  if (!fl) return fail(fl.error());
  auto ps = pragmaValue(locked->conn, "PRAGMA page_size");
  if (!ps) return fail(ps.error());
  return PageCounts{*pc, *fl, *ps};
}

}  // namespace

std::optional<int64_t> vacuumDue(const PageCounts& p) {
  if (p.pageCount <= 0) return std::nullopt;
  if (p.freelistCount * p.pageSize < kVacuumMinFreeBytes) return std::nullopt;
  if (p.pageCount > 5 * p.freelistCount) return std::nullopt;
  return p.freelistCount * 100 / p.pageCount;
}

int64_t BudgetTarget(int64_t limitBytes) { return limitBytes / 100 * 95 + limitBytes % 100 * 95 / 100; }

size_t OldestToDelete(std::span<const int64_t> sizes, int64_t bytes, int64_t target) {
  size_t n = 0;
  while (n < sizes.size() && bytes > target) bytes -= sizes[n++];
  return n;
}

namespace {

// Like the other bulk deletions, but the rows are chosen as it goes: each
// batch is the oldest rows that existed at the start, cut where the total
// reaches the target. The totals are the running ones the triggers keep,
// the text's included.
Result<int64_t> trimBatches(int64_t limitBytes, std::stop_token stop) {
  std::lock_guard bulk(detail::bulkMutex());
  auto lastId = newestId();
  if (!lastId) return fail(lastId.error());
  const int64_t target = BudgetTarget(limitBytes);
  const std::string select = fmt::format(
      "SELECT id, {} FROM screenshots WHERE id <= ? ORDER BY captured_at, id LIMIT ?", kRowBytes);
  int64_t deleted = 0;
  Status status;
  for (bool first = true; !stop.stop_requested(); first = false) {
    auto totals = Stats();
    if (!totals) {
      status = fail(totals.error());
      break;
    }
    if ((first && totals->Bytes <= limitBytes) || totals->Bytes <= target) break;
    auto n = deleteBatch(select, {}, *lastId,
                         [&](const std::vector<int64_t>& sizes) { return OldestToDelete(sizes, totals->Bytes, target); });
    if (!n) status = fail(n.error());
    if (!n || *n == 0) break;
    deleted += *n;
  }
  return finishBulk(deleted, status);
}

}  // namespace

Result<int64_t> TrimToBudget(int64_t limitBytes, std::stop_token stop) {
  if (limitBytes <= 0) return 0;
  auto n = trimBatches(limitBytes, stop);
  if (!n || *n == 0 || stop.stop_requested()) return n;
  // Without the share rule of MaybeVacuum: a fifth of a file at its limit
  // would keep the disk a quarter above the limit.
  if (auto pages = readPageCounts(); pages && pages->freelistCount * pages->pageSize >= kVacuumMinFreeBytes) {
    eventlog::Add("Vacuum: {}% der Datenbank frei, komprimiere...", pages->freelistCount * 100 / pages->pageCount);
    (void)Vacuum();
  }
  return n;
}

Result<BudgetCut> PreviewBudget(int64_t limitBytes) {
  BudgetCut cut;
  if (limitBytes <= 0) return cut;
  auto totals = Stats();
  if (!totals) return fail(totals.error());
  if (totals->Bytes <= limitBytes) return cut;
  int64_t bytes = totals->Bytes;
  const int64_t target = BudgetTarget(limitBytes);
  // In pages of rows, giving the connection back between them.
  int64_t afterMs = INT64_MIN, afterId = INT64_MIN;
  while (bytes > target) {
    auto locked = detail::acquire();
    if (!locked) return fail(locked.error());
    static const std::string query = fmt::format(
        "SELECT captured_at, id, {} FROM screenshots WHERE (captured_at, id) > (?, ?) ORDER BY captured_at, id LIMIT 2048",
        kRowBytes);
    auto lease = locked->conn.cached(query);
    if (!lease) return fail(lease.error());
    sqlite::Statement& st = **lease;
    st.bind(1, afterMs).bind(2, afterId);
    bool any = false;
    while (bytes > target) {
      auto row = st.step();
      if (!row) return fail(row.error());
      if (!*row) break;
      any = true;
      afterMs = st.columnInt64(0);
      afterId = st.columnInt64(1);
      bytes -= st.columnInt64(2);
      if (cut.Count++ == 0) cut.OldestMs = afterMs;
      cut.NewestMs = afterMs;
    }
    if (!any) break;
  }
  return cut;
}

Result<int64_t> Cleanup(int days) { return CleanupAt(NowMs(), days); }

Result<int64_t> CleanupAt(TimePoint now, int days) {
  // A cut-off at or after the present would delete everything.
  if (days < 1) return 0;
  const int64_t cutoff = ToUnixMs(AddCalendarDays(now, -days));
  auto n = deleteWhere("captured_at < ?", {cutoff});
  if (!n) return fail(n.error());
  if (*n > 0) eventlog::Add("Retention: {} Screenshots geloescht (aelter als {} Tage)", *n, days);
  // Also when nothing went: a run killed between an earlier pass's delete
  // and its compaction left the file at full size. A failed compaction
  // fails the pass, so that it is tried again soon, not a day later.
  if (auto st = MaybeVacuum(); !st) return fail(st.error());
  return *n;
}

Result<RangeTotals> CountRange(int64_t fromMs, int64_t toMs) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  sqlite::Connection& conn = locked->conn;
  auto counted = detail::countRange(conn, fromMs, toMs);
  if (!counted) return fail(counted.error());
  RangeTotals out{counted->count, counted->bytes, 0, 0};
  if (out.Count == 0) return out;
  // The newest id of the file: every shot of the range stored by now has
  // one at most as high, a shot stored later a higher one.
  auto newest = conn.cached(
      "SELECT COALESCE((SELECT captured_at FROM screenshots WHERE captured_at >= ? AND captured_at <= ?"
      " ORDER BY captured_at DESC LIMIT 1), 0), COALESCE((SELECT MAX(id) FROM screenshots), 0)");
  if (!newest) return fail(newest.error());
  (*newest)->bind(1, fromMs).bind(2, toMs);
  if (auto row = (*newest)->stepRow(); !row) return fail(row.error());
  out.NewestMs = (*newest)->columnInt64(0);
  out.MaxID = (*newest)->columnInt64(1);
  return out;
}

Result<int64_t> DeleteRange(int64_t fromMs, int64_t toMs, std::optional<int64_t> maxId, const BulkProgress& progress) {
  auto n = deleteWhere("captured_at >= ? AND captured_at <= ?", {fromMs, toMs}, maxId, progress);
  if (!n) return fail(n.error());
  if (*n > 0) {
    if (progress) progress(*n, true);
    // The rows are gone either way; a failed compaction is only reported.
    if (auto st = MaybeVacuum(); !st) eventlog::Add("Vacuum: {}", st.error());
    eventlog::Add("Manuell geloescht: {} Screenshots im gewaehlten Bereich", *n);
  }
  return *n;
}

Status MaybeVacuum() {
  auto pages = readPageCounts();
  if (!pages) return fail(pages.error());
  const auto percent = vacuumDue(*pages);
  if (!percent) return {};
  eventlog::Add("Vacuum: {}% der Datenbank frei, komprimiere...", *percent);
  if (auto st = Vacuum(); !st) return failWrap("komprimieren", st.error());
  return {};
}

// The compacted copy is made on a second, reading connection while the
// first stays free for the capture loop and the window; only taking the copy
// over (a few rows and a rename) holds the connection.
Status Vacuum() {
  std::lock_guard bulk(detail::bulkMutex());
  const std::string path = detail::filePath();
  if (path.empty()) return fail("database is closed");
  const std::string compacted = path + std::string(kCompactSuffix);
  const auto removeCopy = [&] {
    (void)file::Remove(compacted);
    (void)file::Remove(compacted + "-journal");
  };
  removeCopy();  // left by an earlier run that ended half-way
  // Made private first: SQLite would create it readable by everyone, and
  // it becomes the database. It fills an empty file as it would a new one.
  if (auto s = file::EnsurePrivateFile(compacted); !s) return s;
  {
    auto reader = sqlite::Connection::open(path);
    if (!reader) return fail(reader.error());
    auto st = reader->prepare("VACUUM INTO ?");
    if (!st) return fail(st.error());
    st->bind(1, std::string_view(compacted));
    if (auto s = st->run(); !s) {
      removeCopy();
      return s;
    }
  }
  {
    // The copy reaches the disk now, not while the connection is held.
    auto copy = sqlite::Connection::open(compacted);
    Status synced = copy ? copy->exec("PRAGMA synchronous=FULL; BEGIN IMMEDIATE;"
                                      " UPDATE screenshot_totals SET id = 1; COMMIT;")
                         : Status(fail(copy.error()));
    if (!synced) {
      removeCopy();
      return synced;
    }
  }
  // The replaced file's space is given back when this goes, after the
  // connection is free again.
  const file::File replaced = file::KeepContent(path);
  if (bulkHook()) bulkHook()();
  auto locked = detail::acquire();
  if (!locked) {
    removeCopy();
    return fail(locked.error());
  }
  auto adopted = detail::adoptCompacted(std::move(*locked), compacted);
  removeCopy();
  if (!adopted) return adopted;
  eventlog::Add("Datenbank komprimiert (VACUUM)");
  return {};
}

void SetBulkHookForTest(std::function<void()> hook) { bulkHook() = std::move(hook); }

}  // namespace kestrune::db
