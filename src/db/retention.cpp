#include "db/retention.h"

#include "db/handle.h"
#include "eventlog/eventlog.h"

namespace kestrune::db {

namespace {

// One statement with two bounds; returns the affected rows and tidies the
// sessions it emptied. Runs under one hold of the lock so that the count
// belongs to this statement.
Result<int64_t> deleteWhere(std::string_view sql, int64_t a, std::optional<int64_t> b) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto st = locked->conn.prepare(sql);
  if (!st) return fail(st.error());
  st->bind(1, a);
  if (b) st->bind(2, *b);
  if (auto s = st->run(); !s) return fail(s.error());
  const int64_t n = locked->conn.changes();
  if (n > 0) (void)detail::deleteOrphanedSessions(locked->conn);  // left ones go with the next delete
  return n;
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

Result<int64_t> Cleanup(int days) { return CleanupAt(NowMs(), days); }

Result<int64_t> CleanupAt(TimePoint now, int days) {
  // A cut-off at or after the present would delete everything.
  if (days < 1) return 0;
  const int64_t cutoff = ToUnixMs(AddCalendarDays(now, -days));
  auto n = deleteWhere("DELETE FROM screenshots WHERE captured_at < ?", cutoff, std::nullopt);
  if (!n) return fail(n.error());
  if (*n > 0) eventlog::Add("Retention: {} Screenshots geloescht (aelter als {} Tage)", *n, days);
  // Also when nothing went: a run killed between an earlier pass's delete
  // and its compaction left the file at full size.
  MaybeVacuum();
  return *n;
}

Result<Totals> CountRange(int64_t fromMs, int64_t toMs) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto st = locked->conn.prepare(
      "SELECT COUNT(*), COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots"
      " WHERE captured_at >= ? AND captured_at <= ?");
  if (!st) return fail(st.error());
  st->bind(1, fromMs).bind(2, toMs);
  if (auto row = st->stepRow(); !row) return fail(row.error());
  return Totals{st->columnInt64(0), st->columnInt64(1)};
}

Result<int64_t> DeleteRange(int64_t fromMs, int64_t toMs) {
  auto n = deleteWhere("DELETE FROM screenshots WHERE captured_at >= ? AND captured_at <= ?", fromMs, toMs);
  if (!n) return fail(n.error());
  if (*n > 0) {
    MaybeVacuum();
    eventlog::Add("Manuell geloescht: {} Screenshots im gewaehlten Bereich", *n);
  }
  return *n;
}

void MaybeVacuum() {
  auto pages = readPageCounts();
  if (!pages) return;
  const auto percent = vacuumDue(*pages);
  if (!percent) return;
  eventlog::Add("Vacuum: {}% der Datenbank frei, komprimiere...", *percent);
  (void)Vacuum();
}

Status Vacuum() {
  {
    auto locked = detail::acquire();
    if (!locked) return fail(locked.error());
    if (auto s = locked->conn.exec("VACUUM"); !s) return s;
  }
  eventlog::Add("Datenbank komprimiert (VACUUM)");
  return {};
}

}  // namespace kestrune::db
