#include "ui/views/vacuum.h"

#include <chrono>

#include <fmt/format.h>

#include "common/text.h"
#include "db/db.h"
#include "db/retention.h"

namespace kestrune::ui {

namespace {

// The last millisecond of a day that starts at midnight, as a fixed length.
constexpr int64_t kDayLessOneMs = 24LL * 60 * 60 * 1000 - 1;

void setToDaysBack(vacuumState& v, TimePoint now, int days) {
  const LocalTime lt = ToLocal(now);
  clearDate(v.fromPick);
  setDate(v.toPick, LocalMidnight(lt.year, lt.month, lt.day - days));
}

void showError(vacuumState& v, const std::string& msg) {
  v.statusMsg = msg;
  v.statusErr = true;
}

}  // namespace

const std::vector<vacuumPreset>& vacuumPresets() {
  static const std::vector<vacuumPreset> presets = {
      {"Aelter als 30 Tage", [](vacuumState& v, TimePoint now) { setToDaysBack(v, now, 30); }},
      {"Aelter als 90 Tage", [](vacuumState& v, TimePoint now) { setToDaysBack(v, now, 90); }},
      {"Aelter als 1 Jahr",
       [](vacuumState& v, TimePoint now) {
         // Normalised like mktime: 29 February one year back is 1 March.
         const LocalTime lt = ToLocal(now);
         clearDate(v.fromPick);
         setDate(v.toPick, LocalMidnight(lt.year - 1, lt.month, lt.day));
       }},
      {"Gesamter Zeitraum",
       [](vacuumState& v, TimePoint) {
         clearDate(v.fromPick);
         clearDate(v.toPick);
       }},
  };
  return presets;
}

vacuumState newVacuumState() {
  vacuumState v;
  loadTotals(v);
  return v;
}

bool followTotals(vacuumState& v) {
  if (db::Changes() == v.seen) return false;
  loadTotals(v);
  return true;
}

void loadTotals(vacuumState& v) {
  v.seen = db::Changes();
  if (auto t = db::Stats(); t) {
    v.totalCount = t->Count;
    v.totalSize = t->Bytes;
  }
}

Result<std::pair<int64_t, int64_t>> rangeBounds(const vacuumState& v, TimePoint now) {
  const int64_t from = v.fromPick.hasDate ? ToUnixMs(v.fromPick.t) : 0;
  const int64_t to = v.toPick.hasDate ? ToUnixMs(v.toPick.t) + kDayLessOneMs : ToUnixMs(now);
  if (to < from) return fail("'Von' liegt nach 'Bis'", ErrorKind::Invalid);
  return std::pair{from, to};
}

void runPreview(vacuumState& v, TimePoint now) {
  auto range = rangeBounds(v, now);
  if (!range) {
    showError(v, range.error().text());
    v.previewDone = false;
    return;
  }
  auto counted = db::CountRange(range->first, range->second);
  if (!counted) {
    showError(v, counted.error().text());
    v.previewDone = false;
    return;
  }
  v.previewCount = counted->Count;
  v.previewSize = counted->Bytes;
  v.previewFromMs = range->first;
  v.previewNewestMs = counted->NewestMs;
  v.previewMaxId = counted->MaxID;
  v.previewDone = true;
  v.confirming = false;
  v.statusMsg.clear();
}

void applyPreset(vacuumState& v, size_t preset, TimePoint now) {
  vacuumPresets()[preset].apply(v, now);
  v.fromPick.open = false;
  v.toPick.open = false;
  runPreview(v, now);
}

void refreshVacuum(vacuumState& v) {
  loadTotals(v);
  v.previewDone = false;
  v.confirming = false;
  v.statusMsg.clear();
}

void askDelete(vacuumState& v) {
  if (v.previewDone && v.previewCount > 0) v.confirming = true;
}

void cancelDelete(vacuumState& v) { v.confirming = false; }

void confirmDelete(vacuumState& v, TimePoint now) {
  if (!v.confirming || v.busy != VacuumWork::None) return;
  v.previewCountAsked = v.previewCount;
  v.previewDone = false;
  v.confirming = false;
  // The range may have grown since the question was asked (an open end
  // or today's date): only what the preview counted goes. The chosen days
  // are read anew to tell what was left.
  auto range = rangeBounds(v, now);
  if (!range) {
    showError(v, range.error().text());
    return;
  }
  v.busy = VacuumWork::Delete;
  v.statusMsg.clear();
  v.progress = std::make_shared<deleteProgress>();
  v.job.start([from = v.previewFromMs, newest = v.previewNewestMs, maxId = v.previewMaxId, r = *range,
               p = v.progress] {
    workResult w{VacuumWork::Delete, {}, 0, 0};
    auto n = db::DeleteRange(from, newest, maxId, [p](int64_t deleted, bool compacting) {
      p->deleted.store(deleted);
      p->compacting.store(compacting);
    });
    if (!n) {
      w.status = std::unexpected(n.error());
      return w;
    }
    w.deleted = *n;
    if (auto left = db::CountRange(r.first, r.second); left) w.leftInRange = left->Count;
    return w;
  });
}

void startCompaction(vacuumState& v) {
  if (v.busy != VacuumWork::None) return;
  v.busy = VacuumWork::Compact;
  v.statusMsg.clear();
  v.job.start([] { return workResult{VacuumWork::Compact, db::Vacuum(), 0, 0}; });
}

bool pollWork(vacuumState& v) {
  auto w = v.job.poll();
  if (!w) return false;
  v.busy = VacuumWork::None;
  if (!w->status) {
    showError(v, w->status.error().text());
    return true;
  }
  if (w->work == VacuumWork::Delete) {
    v.statusMsg = fmt::format("{} Screenshots geloescht.", w->deleted);
    if (w->leftInRange > 0) {
      v.statusMsg += fmt::format(" {} seit der Vorschau aufgenommene bleiben.", w->leftInRange);
    }
  } else {
    v.statusMsg = "Datenbank komprimiert.";
  }
  v.statusErr = false;
  loadTotals(v);
  return true;
}

std::string busyText(const vacuumState& v) {
  switch (v.busy) {
    case VacuumWork::Delete:
      if (v.progress->compacting.load()) return "Komprimiere Datenbank nach dem Loeschen ...";
      return fmt::format("Loesche Screenshots ... {} von {}", v.progress->deleted.load(), v.previewCountAsked);
    case VacuumWork::Compact:
      return "Komprimiere Datenbank ...";
    default:
      return "";
  }
}

std::string totalsLine(const vacuumState& v) {
  return fmt::format("Gespeichert: {} Screenshots  -  {}", v.totalCount, FormatBytes(v.totalSize));
}

std::string retentionLine(int64_t days) {
  if (days > 0) return fmt::format("Automatische Loeschung: aelter als {} Tage (taeglich)", days);
  return "Automatische Loeschung: deaktiviert (siehe Einstellungen)";
}

std::string previewLine(const vacuumState& v) {
  return fmt::format("Im Bereich: {} Screenshots  -  {}", v.previewCount, FormatBytes(v.previewSize));
}

}  // namespace kestrune::ui
