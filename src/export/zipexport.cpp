#include "export/zipexport.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "common/file.h"
#include "eventlog/eventlog.h"

namespace kestrune::zipexport {

namespace {

constexpr int kMaxNameTries = 1000;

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

// Exclusive creation: a second export in the same second, or a name left by
// an earlier run, gets "_2", "_3", ... instead of overwriting that archive.
// The archive holds screen contents: private to the user.
Result<file::File> createArchiveFile(const std::string& dir, const std::string& stamp) {
  for (int i = 1; i <= kMaxNameTries; ++i) {
    const std::string name =
        i == 1 ? fmt::format("export_{}.zip", stamp) : fmt::format("export_{}_{}.zip", stamp, i);
    auto f = file::CreateNew(file::Join(dir, name));
    if (f || !f.error().is(ErrorKind::AlreadyExists)) return f;
  }
  return fail(fmt::format("open {}: no free archive name", file::Join(dir, "export_" + stamp + ".zip")),
              ErrorKind::AlreadyExists);
}

// From this many entries on, the 16-bit entry count of the end record holds
// the "see ZIP64" marker, so the ZIP64 end records must follow.
constexpr size_t kZip64Entries = 65535;

// Where libarchive's output goes. A failed write is kept here and later
// output is dropped; libarchive itself is told every write succeeded, because
// after a reported failure it leaks the open entry's compressor.
struct Sink {
  file::File& file;
  std::optional<Error> failure;
};

la_ssize_t sinkWrite(archive*, void* data, const void* buf, size_t len) {
  auto* sink = static_cast<Sink*>(data);
  if (!sink->failure) {
    if (auto s = sink->file.WriteAll({static_cast<const char*>(buf), len}); !s) sink->failure = s.error();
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

Result<EntryResult> writeEntry(archive* a, const db::Screenshot& shot) {
  // One JPEG in memory at a time; a shot deleted since the list was read is skipped.
  auto jpeg = db::LoadJPEG(shot.ID);
  if (!jpeg) return EntryResult::Skipped;

  EntryPtr e(archive_entry_new());
  archive_entry_set_pathname_utf8(e.get(), entryName(shot).c_str());
  archive_entry_set_filetype(e.get(), AE_IFREG);
  archive_entry_set_perm(e.get(), 0600);
  archive_entry_set_size(e.get(), static_cast<la_int64_t>(jpeg->size()));
  // No time is set: the entry carries the format's earliest date.
  const int rc = archive_write_header(a, e.get());
  if (rc == ARCHIVE_FATAL) return fail(archiveError(a));
  if (rc < ARCHIVE_WARN) return EntryResult::Skipped;

  size_t done = 0;
  while (done < jpeg->size()) {
    const la_ssize_t n = archive_write_data(a, jpeg->data() + done, jpeg->size() - done);
    if (n <= 0) return fail(archiveError(a));
    done += static_cast<size_t>(n);
  }
  if (archive_write_finish_entry(a) < ARCHIVE_WARN) return fail(archiveError(a));
  return EntryResult::Written;
}

// Writes every entry and the central directory; the count of entries.
Result<int64_t> writeArchive(file::File& out, const std::vector<db::Screenshot>& shots) {
  Sink sink{out, std::nullopt};
  auto a = startWriter(sink, shots.size());
  if (!a) return fail(a.error());
  int64_t exported = 0;
  for (const auto& shot : shots) {
    auto r = writeEntry(a->get(), shot);
    if (!r) return fail(r.error());
    if (sink.failure) break;
    if (*r == EntryResult::Written) ++exported;
  }
  const int closed = archive_write_close(a->get());
  if (sink.failure) return fail(*sink.failure);
  if (closed != ARCHIVE_OK) return fail(archiveError(a->get()));
  return exported;
}

}  // namespace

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
  return fmt::format("{}_{}.jpg", FormatSessionName(shot.CapturedAt), sanitizeFilename(proc));
}

Result<std::string> exportAll(const std::string& outputDir) {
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

  auto out = createArchiveFile(outputDir, stamp);
  if (!out) {
    eventlog::Add("ZIP-Export: Datei erstellen fehlgeschlagen: {}", out.error());
    return failWrap("Datei erstellen fehlgeschlagen", out.error());
  }

  const std::string path = out->Path();
  auto written = writeArchive(*out, *shots);
  const Status closed = out->Close();
  if (written && !closed) written = std::unexpected(closed.error());
  if (!written) {
    // A half-written archive would look like a complete one to the user.
    (void)file::Remove(path);
    eventlog::Add("ZIP-Export: Schreiben fehlgeschlagen: {}", written.error());
    return failWrap("Schreiben fehlgeschlagen", written.error());
  }
  eventlog::Add("ZIP-Export: {} Screenshots -> {}", *written, path);
  return path;
}

void ZIPAll(const std::string& outputDir) {
  // Not waited for: quitting during an export leaves the archive unfinished.
  std::thread([outputDir] { (void)exportAll(outputDir); }).detach();
}

}  // namespace kestrune::zipexport
