// Index of this file:
//   [SECTION] Background workers
//   [SECTION] Part files and publishing
//   [SECTION] Writing the archive
//   [SECTION] Entry names
//   [SECTION] The export and its control

#include "export/zipexport.h"

#include <archive.h>
#include <archive_entry.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "common/file.h"
#include "eventlog/eventlog.h"

namespace kestrune::zipexport {

namespace {

constexpr int kMaxNameTries = 1000;
constexpr std::string_view kPartSuffix = ".part";

// [SECTION] Background workers

// Running workers, so that quitting can stop them before the database
// closes.
struct Workers {
  std::mutex mu;
  std::condition_variable cv;
  int running = 0;
  bool exporting = false;  // one started by ZIPAll runs
  std::atomic<bool> cancelled{false};
  std::function<void(int64_t)> entryHook;  // tests only
  std::jthread thread;  // the last one ZIPAll started; last: joined before the rest goes
};
Workers& workers() {
  static Workers w;
  return w;
}

struct WorkerScope {
  WorkerScope() {
    std::lock_guard lk(workers().mu);
    ++workers().running;
  }
  ~WorkerScope() {
    Workers& w = workers();
    {
      std::lock_guard lk(w.mu);
      --w.running;
    }
    w.cv.notify_all();
  }
  WorkerScope(const WorkerScope&) = delete;
  WorkerScope& operator=(const WorkerScope&) = delete;
};

// [SECTION] Part files and publishing

std::string archiveName(const std::string& stamp, int i) {
  return i == 1 ? fmt::format("export_{}.zip", stamp) : fmt::format("export_{}_{}.zip", stamp, i);
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;
using EntryPtr = std::unique_ptr<archive_entry, EntryFree>;

Error archiveError(archive* a) {
  const char* text = archive_error_string(a);
  std::string msg = text != nullptr ? text : "archive error";
  const int err = archive_errno(a);
  if (err > 0) {
    const std::string why = std::strerror(err);
    if (msg.find(why) == std::string::npos) msg += ": " + why;
  }
  return Error(std::move(msg), ErrorKind::Io, err);
}

// The archive is written under a temporary name beside its final one, so
// that a kill never leaves an unfinished archive that looks complete.
// Exclusive creation: a second export in the same second gets its own file.
// The archive holds screen contents: private to the user.
Result<file::File> createPartFile(const std::string& dir, const std::string& stamp) {
  for (int i = 1; i <= kMaxNameTries; ++i) {
    auto f = file::CreateNew(file::Join(dir, archiveName(stamp, i) + std::string(kPartSuffix)));
    if (f || !f.error().is(ErrorKind::AlreadyExists)) return f;
  }
  return fail(fmt::format("open {}: no free archive name", file::Join(dir, archiveName(stamp, 1))),
              ErrorKind::AlreadyExists);
}

// Gives the finished archive the first free final name: one left by an
// earlier run, or taken by another export meanwhile, is never replaced.
Result<std::string> publish(const std::string& part, const std::string& dir, const std::string& stamp) {
  for (int i = 1; i <= kMaxNameTries; ++i) {
    std::string path = file::Join(dir, archiveName(stamp, i));
    auto st = file::RenameNoReplace(part, path);
    if (st) return path;
    if (!st.error().is(ErrorKind::AlreadyExists)) return fail(st.error());
  }
  return fail(fmt::format("rename {}: no free archive name", part), ErrorKind::AlreadyExists);
}

// From this many entries on, the 16-bit entry count of the end record holds
// the "see ZIP64" marker, so the ZIP64 end records must follow.
constexpr size_t kZip64Entries = 65535;

// [SECTION] Writing the archive

// Where libarchive's output goes. A failed write is kept here and later
// output is dropped; libarchive itself is told every write succeeded, because
// after a reported failure it leaks the open entry's compressor.
struct Sink {
  file::File& file;
  std::optional<Error> failure;
};

// Called from libarchive's C code: nothing may unwind through it, so an
// exception (an allocation that failed) is kept as the write's failure.
la_ssize_t sinkWrite(archive*, void* data, const void* buf, size_t len) {
  auto* sink = static_cast<Sink*>(data);
  if (!sink->failure) {
    Status st = Contain("ZIP schreiben", [&] {
      if (auto s = sink->file.WriteAll({static_cast<const char*>(buf), len}); !s) sink->failure = s.error();
    });
    if (!st) sink->failure.emplace(std::move(st.error()));
  }
  return static_cast<la_ssize_t>(len);
}

Result<ArchivePtr> startWriter(Sink& sink, size_t entries) {
  ArchivePtr a(archive_write_new());
  if (!a) return fail("archive_write_new failed");
  if (archive_write_set_format_zip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "zip", "compression", "deflate") != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "zip", "compression-level", "5") != ARCHIVE_OK ||
      archive_write_set_format_option(a.get(), "zip", "hdrcharset", "UTF-8") != ARCHIVE_OK ||
      // libarchive on its own switches to ZIP64 only above 65,535 entries.
      (entries >= kZip64Entries && archive_write_set_format_option(a.get(), "zip", "zip64", "1") != ARCHIVE_OK) ||
      archive_write_set_bytes_per_block(a.get(), 64 * 1024) != ARCHIVE_OK ||
      archive_write_set_bytes_in_last_block(a.get(), 1) != ARCHIVE_OK ||  // no padding after the end record
      archive_write_open(a.get(), &sink, nullptr, sinkWrite, nullptr) != ARCHIVE_OK) {
    return fail(archiveError(a.get()));
  }
  return a;
}

enum class EntryResult { Written, Skipped };

// Why an export stopped before its end.
enum class Stop { Db, Write, Cancelled };
struct Aborted {
  Stop why;
  Error err;
};
template <class T>
using Outcome = std::expected<T, Aborted>;
std::unexpected<Aborted> abort(Stop why, Error err) { return std::unexpected<Aborted>(Aborted{why, std::move(err)}); }

Outcome<EntryResult> writeEntry(archive* a, const db::Screenshot& shot) {
  // One JPEG in memory at a time. Only a row that is really gone is skipped;
  // any other read failure (a closed or damaged database) ends the export.
  auto jpeg = db::LoadJPEG(shot.ID);
  if (!jpeg) {
    if (jpeg.error().kind() == ErrorKind::NoRows) return EntryResult::Skipped;
    return abort(Stop::Db, jpeg.error());
  }

  EntryPtr e(archive_entry_new());
  archive_entry_set_pathname_utf8(e.get(), entryName(shot).c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0600);
  archive_entry_set_size(e.get(), static_cast<la_int64_t>(jpeg->size()));
  // The capture time, so that extracted files sort and show as they were
  // taken; the writer stores it as local time (and UTC in an extra field).
  const int64_t ms = ToUnixMs(shot.CapturedAt);
  archive_entry_set_mtime(e.get(), static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L);
  const int rc = archive_write_header(a, e.get());
  if (rc == ARCHIVE_FATAL) return abort(Stop::Write, archiveError(a));
  if (rc < ARCHIVE_WARN) return EntryResult::Skipped;

  size_t done = 0;
  while (done < jpeg->size()) {
    const la_ssize_t n = archive_write_data(a, jpeg->data() + done, jpeg->size() - done);
    if (n <= 0) return abort(Stop::Write, archiveError(a));
    done += static_cast<size_t>(n);
  }
  if (archive_write_finish_entry(a) < ARCHIVE_WARN) return abort(Stop::Write, archiveError(a));
  return EntryResult::Written;
}

// Writes every entry and the central directory; the count of entries.
Outcome<int64_t> writeArchive(file::File& out, const std::vector<db::Screenshot>& shots, const Watch& watch) {
  Sink sink{out, std::nullopt};
  auto a = startWriter(sink, shots.size());
  if (!a) return abort(Stop::Write, a.error());
  int64_t exported = 0;
  const auto total = static_cast<int64_t>(shots.size());
  int64_t shownPercent = -1;
  int64_t seen = 0;
  for (const auto& shot : shots) {
    if (watch.progress && seen * 100 / total != shownPercent) {
      shownPercent = seen * 100 / total;
      watch.progress(seen, total);
    }
    ++seen;
    if (workers().cancelled.load()) return abort(Stop::Cancelled, Error("Programm wird beendet"));
    auto r = writeEntry(a->get(), shot);
    if (!r) return std::unexpected(r.error());
    if (sink.failure) break;
    if (*r == EntryResult::Written) ++exported;
    if (workers().entryHook) workers().entryHook(exported);
  }
  const int closed = archive_write_close(a->get());
  if (sink.failure) return abort(Stop::Write, *sink.failure);
  if (closed != ARCHIVE_OK) return abort(Stop::Write, archiveError(a->get()));
  return exported;
}

}  // namespace

// [SECTION] Entry names

std::string sanitizeFilename(std::string_view processName) {
  std::string out(processName);
  for (char& c : out) {
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

std::string entryName(const db::Screenshot& shot) {
  std::string_view proc = shot.ProcessName;
  if (proc.ends_with(".exe")) proc.remove_suffix(4);
  // The row id: the displays of one tick share the second and the process,
  // and an unpacker would keep only one of equal names.
  return fmt::format("{}_{}_{}.jpg", FormatSessionName(shot.CapturedAt), sanitizeFilename(proc), shot.ID);
}

// [SECTION] The export and its control

namespace {

Result<std::string> runExport(const std::string& outputDir, const Watch& watch) {
  WorkerScope scope;  // CancelAll waits for it
  if (workers().cancelled.load()) return fail("Programm wird beendet");
  const std::string stamp = FormatSessionName(NowMs());
  auto shots = db::List();
  if (!shots) {
    eventlog::Add("ZIP-Export: DB-Fehler: {}", shots.error());
    return failWrap("DB-Fehler", shots.error());
  }
  if (shots->empty()) {
    eventlog::Add("ZIP-Export: keine Screenshots vorhanden");
    return fail("keine Screenshots vorhanden", ErrorKind::NoRows);
  }

  auto out = createPartFile(outputDir, stamp);
  if (!out) {
    eventlog::Add("ZIP-Export: Datei erstellen fehlgeschlagen: {}", out.error());
    return failWrap("Datei erstellen fehlgeschlagen", out.error());
  }

  const std::string part = out->Path();
  auto written = writeArchive(*out, *shots, watch);
  const Status closed = out->Close();
  if (written && !closed) written = abort(Stop::Write, closed.error());
  std::string published;
  if (written) {
    auto p = publish(part, outputDir, stamp);
    if (p) {
      published = std::move(*p);
    } else {
      written = abort(Stop::Write, p.error());
    }
  }
  if (!written) {
    // A half-written archive would look like a complete one to the user.
    (void)file::Remove(part);
    const Aborted& why = written.error();
    switch (why.why) {
      case Stop::Db:
        eventlog::Add("ZIP-Export: DB-Fehler: {}", why.err);
        return failWrap("DB-Fehler", why.err);
      case Stop::Cancelled:
        eventlog::AddText("ZIP-Export abgebrochen: Programm wird beendet - unvollstaendiges Archiv entfernt");
        return fail(why.err);
      case Stop::Write:
        break;
    }
    eventlog::Add("ZIP-Export: Schreiben fehlgeschlagen: {}", why.err);
    return failWrap("Schreiben fehlgeschlagen", why.err);
  }
  eventlog::Add("ZIP-Export: {} Screenshots -> {}", *written, published);
  return published;
}

}  // namespace

Result<std::string> exportAll(const std::string& outputDir, const Watch& watch) {
  auto r = runExport(outputDir, watch);
  if (watch.done) watch.done(r);
  return r;
}

Status ZIPAll(const std::string& outputDir, Watch watch) {
  Workers& w = workers();
  std::jthread ended;
  {
    // One at a time: a second would copy every shot again beside the first.
    std::lock_guard lk(w.mu);
    if (w.exporting) {
      eventlog::AddText("ZIP-Export: laeuft bereits - kein zweiter gestartet");
      return fail("laeuft bereits - kein zweiter gestartet", ErrorKind::AlreadyExists);
    }
    try {
      std::jthread started([outputDir, watch = std::move(watch)] {
        (void)exportAll(outputDir, watch);
        std::lock_guard lk(workers().mu);
        workers().exporting = false;
      });
      w.exporting = true;
      // The one before has ended its work; it is joined below, outside the lock.
      ended = std::exchange(w.thread, std::move(started));
    } catch (const std::system_error& e) {
      // No thread to be had: nothing runs, so the next click may try again.
      eventlog::Add("ZIP-Export: nicht gestartet: {}", e.what());
      return fail(fmt::format("nicht gestartet: {}", e.what()));
    }
  }
  return {};
}

void CancelAll() {
  Workers& w = workers();
  w.cancelled.store(true);
  std::jthread ended;
  {
    std::unique_lock lk(w.mu);
    w.cv.wait(lk, [&] { return w.running == 0; });
    ended = std::move(w.thread);
  }
  // Joined outside the lock: the worker's last step takes it.
}

bool Cancelling() { return workers().cancelled.load(); }

int RemoveUnfinished(const std::string& outputDir) {
  namespace fs = std::filesystem;
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(file::FromUtf8(outputDir), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = file::ToUtf8(it->path().filename());
    if (!name.starts_with("export_") || !name.ends_with(std::string(".zip") + std::string(kPartSuffix))) continue;
    const std::string path = file::Join(outputDir, name);
    if (file::Remove(path)) {
      eventlog::Add("ZIP-Export: unvollstaendiges Archiv entfernt: {}", path);
      ++removed;
    }
  }
  return removed;
}

void ResetForTest() {
  workers().cancelled.store(false);
  workers().entryHook = nullptr;
}

void SetEntryHookForTest(std::function<void(int64_t written)> hook) { workers().entryHook = std::move(hook); }

}  // namespace kestrune::zipexport
