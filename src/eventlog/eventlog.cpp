#include "eventlog/eventlog.h"

#include <deque>
#include <filesystem>
#include <mutex>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrune::eventlog {

namespace {
std::mutex mu;
std::deque<Entry> entries;
#ifdef _WIN32
std::FILE* file = nullptr;
#else
int fd = -1;
#endif

void writeLocked(const std::string& line) {
#ifdef _WIN32
  if (file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), file);
    std::fflush(file);
  }
#else
  if (fd < 0) return;
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;  // a failed write is ignored; the entry is in the list
    }
    done += static_cast<size_t>(n);
  }
#endif
}
}  // namespace

void Init(const std::string& outputDir) {
  const std::string path = (std::filesystem::path(outputDir) / kFileName).string();
  std::lock_guard lk(mu);
#ifdef _WIN32
  if (file == nullptr) file = std::fopen(path.c_str(), "ab");
#else
  if (fd >= 0) return;
  // The log holds window titles: private to the user.
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
#endif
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
#ifdef _WIN32
  if (file != nullptr) std::fclose(file);
  file = nullptr;
#else
  if (fd >= 0) ::close(fd);
  fd = -1;
#endif
}

}  // namespace kestrune::eventlog
