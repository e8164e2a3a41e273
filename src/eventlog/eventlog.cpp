#include "eventlog/eventlog.h"

#include <deque>
#include <mutex>

#include "common/file.h"

namespace kestrune::eventlog {

namespace {
std::mutex mu;
std::deque<Entry> entries;
// Never destroyed: threads may still log while the process ends.
file::File& logFile = *new file::File;

void writeLocked(const std::string& line) {
  // A failed write is ignored; the entry is in the list.
  if (logFile.IsOpen()) (void)logFile.WriteAll(line);
}
}  // namespace

void Init(const std::string& outputDir) {
  const std::string path = file::Join(outputDir, kFileName);
  std::lock_guard lk(mu);
  if (logFile.IsOpen()) return;
  // The log holds window titles: private to the user.
  if (auto f = file::OpenAppend(path)) logFile = std::move(*f);
}

void AddText(std::string msg) {
  std::lock_guard lk(mu);
  Entry e{NowMs(), std::move(msg)};
  writeLocked(FormatLine(e));
  entries.push_back(std::move(e));
  while (entries.size() > kMaxEntries) entries.pop_front();
}

std::vector<Entry> Entries() {
  std::lock_guard lk(mu);
  return {entries.begin(), entries.end()};
}

void Clear() {
  std::lock_guard lk(mu);
  entries.clear();
}

std::string FormatLine(const Entry& e) { return fmt::format("[{}] {}\n", FormatLogTime(e.Time), e.Msg); }

void ResetForTest() {
  std::lock_guard lk(mu);
  entries.clear();
  (void)logFile.Close();
}

}  // namespace kestrune::eventlog
