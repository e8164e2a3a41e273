// The clean-up panel: totals, the automatic-deletion setting, deleting a
// chosen date range after a preview and a confirmation, and compacting the
// database file.
#pragma once

#include <atomic>
#include <memory>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "common/timefmt.h"
#include "db/db.h"
#include "ui/views/datepicker.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;
struct vacuumState;

struct vacuumPreset {
  std::string label;
  std::function<void(vacuumState&, TimePoint now)> apply;
};
// "Aelter als 30 Tage", "Aelter als 90 Tage", "Aelter als 1 Jahr",
// "Gesamter Zeitraum".
const std::vector<vacuumPreset>& vacuumPresets();
inline constexpr size_t kPresetCount = 4;

// What runs beside the UI thread: a deletion or a compaction.
enum class VacuumWork { None, Delete, Compact };
struct workResult {
  VacuumWork work = VacuumWork::None;
  Status status;
  int64_t deleted = 0;
  int64_t leftInRange = 0;  // stored since the preview, inside the chosen days
};

// How far a running deletion got, written by its thread.
struct deleteProgress {
  std::atomic<int64_t> deleted{0};
  std::atomic<bool> compacting{false};
};

struct vacuumState {
  datePicker fromPick;
  datePicker toPick;
  int64_t totalCount = 0;
  int64_t totalSize = 0;
  int64_t previewCount = 0;
  int64_t previewSize = 0;
  // What the preview counted, so that the deletion takes exactly that: the
  // range's start, its newest capture time and row id.
  int64_t previewFromMs = 0;
  int64_t previewNewestMs = 0;
  int64_t previewMaxId = 0;
  int64_t previewCountAsked = 0;  // "Wirklich %d loeschen?" of the running deletion
  bool previewDone = false;
  bool confirming = false;
  std::string statusMsg;
  bool statusErr = false;
  VacuumWork busy = VacuumWork::None;
  Job<workResult> job;
  std::shared_ptr<deleteProgress> progress = std::make_shared<deleteProgress>();
  db::ChangeCounts seen;  // at the last loadTotals
};

vacuumState newVacuumState();
// The database's totals; a failure keeps the old ones and shows nothing.
void loadTotals(vacuumState& v);
// Loads the totals again when shots were added or deleted since; they are
// the running ones, so this is cheap.
bool followTotals(vacuumState& v);

// Inclusive Unix-millisecond bounds of the chosen days.
Result<std::pair<int64_t, int64_t>> rangeBounds(const vacuumState& v, TimePoint now);
void runPreview(vacuumState& v, TimePoint now);

// A preset's days, previewed; the calendars close.
void applyPreset(vacuumState& v, size_t preset, TimePoint now);
// "Aktualisieren": the totals counted again, the preview and the status
// line gone; the chosen days stay.
void refreshVacuum(vacuumState& v);
// "Loeschen" asks when the preview found something; "Abbrechen" goes back
// to the preview; "Ja, loeschen" starts the deletion of what the preview
// counted beside the UI thread, only when asked and while no work runs.
void askDelete(vacuumState& v);
void cancelDelete(vacuumState& v);
void confirmDelete(vacuumState& v, TimePoint now);
// "Datenbank komprimieren" beside the UI thread, while no work runs.
void startCompaction(vacuumState& v);
// Takes the result of the work when it has ended; true when it did.
bool pollWork(vacuumState& v);
// The text shown while the work runs, empty when none runs.
std::string busyText(const vacuumState& v);

std::string totalsLine(const vacuumState& v);
std::string retentionLine(int64_t retentionDays);
std::string previewLine(const vacuumState& v);

void drawVacuumPanel(DrawFrame& f, vacuumState& v, const Box& area);

}  // namespace kestrune::ui
