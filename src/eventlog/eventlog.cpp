#include "eventlog/eventlog.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "common/file.h"
#include "common/text.h"

namespace kestrune::eventlog {

namespace {
std::mutex mu;
std::deque<Entry> entries;
uint64_t added = 0;  // never reset, so a reader's number stays valid
file::File logFile;
std::string logPath;  // empty until Init
int64_t rotateBytes = kRotateBytes;

// Every line written so far stays in the renamed file; a rename that fails
// leaves the file growing rather than losing lines.
void rotateLocked() {
  (void)logFile.Close();
  (void)file::Rename(logPath, logPath + kRotatedSuffix);
  if (auto f = file::OpenAppend(logPath)) logFile = std::move(*f);
}

// The whole line or nothing: a write cut short by a full disk is taken back,
// so the next line never runs into a torn one. A failed write is otherwise
// ignored; the entry is in the list.
void writeLocked(const std::string& line) {
  if (!logFile.IsOpen()) return;
  auto before = logFile.Size();
  if (before && *before > 0 && *before + static_cast<int64_t>(line.size()) > rotateBytes) {
    rotateLocked();
    if (!logFile.IsOpen()) return;
    before = logFile.Size();
  }
  if (!logFile.WriteAll(line) && before) (void)logFile.TruncateTo(*before);
}
}  // namespace

void Init(const std::string& outputDir) {
  const std::string path = file::Join(outputDir, kFileName);
  std::lock_guard lk(mu);
  if (logFile.IsOpen()) return;
  // The log holds window titles: private to the user.
  if (auto f = file::OpenAppend(path)) {
    (void)file::MakePrivate(path);  // also a file made before by other rules
    logFile = std::move(*f);
    logPath = path;
  }
}

void AddText(std::string msg) {
  // A window title with a line break must not forge a line of its own.
  std::string shown = EscapeControls(msg);
  std::lock_guard lk(mu);
  Entry e{NowMs(), std::move(shown)};
  writeLocked(FormatLine(e));
  entries.push_back(std::move(e));
  ++added;
  while (entries.size() > kMaxEntries) entries.pop_front();
}

std::vector<Entry> Entries() {
  std::lock_guard lk(mu);
  return {entries.begin(), entries.end()};
}

Tail EntriesFrom(uint64_t from) {
  std::lock_guard lk(mu);
  Tail t{.added = {}, .first = added - entries.size(), .next = added};
  const uint64_t start = std::max(from, t.first);
  if (start < added) t.added.assign(entries.end() - static_cast<std::ptrdiff_t>(added - start), entries.end());
  return t;
}

void Clear() {
  std::lock_guard lk(mu);
  entries.clear();
}

std::string FormatLine(const Entry& e) {
  return fmt::format("[{}] {}\n", FormatLogTime(e.Time), EscapeControls(e.Msg));
}

void ResetForTest() {
  std::lock_guard lk(mu);
  entries.clear();
  (void)logFile.Close();
  logPath.clear();
  rotateBytes = kRotateBytes;
}

void SetRotateBytesForTest(int64_t bytes) {
  std::lock_guard lk(mu);
  rotateBytes = bytes;
}

}  // namespace kestrune::eventlog
