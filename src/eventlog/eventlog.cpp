#include "eventlog/eventlog.h"

#include <deque>
#include <filesystem>
#include <mutex>

#ifdef _WIN32
#include <cstdio>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrune::eventlog {

namespace {
std::mutex mu;
std::deque<Entry> entries;
std::string path;  // empty until Init
int64_t rotateBytes = kRotateBytes;
#ifdef _WIN32
std::FILE* file = nullptr;
#else
int fd = -1;
#endif

bool isOpen() {
#ifdef _WIN32
  return file != nullptr;
#else
  return fd >= 0;
#endif
}

void openLocked() {
#ifdef _WIN32
  file = std::fopen(path.c_str(), "ab");
#else
  // The log holds window titles: private to the user.
  fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
#endif
}

void closeLocked() {
#ifdef _WIN32
  if (file != nullptr) std::fclose(file);
  file = nullptr;
#else
  if (fd >= 0) ::close(fd);
  fd = -1;
#endif
}

int64_t sizeLocked() {
#ifdef _WIN32
  std::fseek(file, 0, SEEK_END);
  return static_cast<int64_t>(std::ftell(file));
#else
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
#endif
}

// Every line written so far stays in the renamed file; a rename that fails
// leaves the file growing rather than losing lines.
void rotateLocked() {
  closeLocked();
  std::error_code ec;
  std::filesystem::rename(path, path + kRotatedSuffix, ec);
  openLocked();
}

// The whole line or nothing: a write cut short by a full disk is taken back,
// so the next line never runs into a torn one.
void writeLocked(const std::string& line) {
  if (!isOpen()) return;
  int64_t before = sizeLocked();
  if (before > 0 && before + static_cast<int64_t>(line.size()) > rotateBytes) {
    rotateLocked();
    if (!isOpen()) return;
    before = sizeLocked();
  }
#ifdef _WIN32
  if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fflush(file) != 0) {
    std::clearerr(file);
    std::error_code ec;
    if (before >= 0) std::filesystem::resize_file(path, static_cast<uintmax_t>(before), ec);
  }
#else
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A failed write is otherwise ignored; the entry is in the list.
      if (done > 0 && before >= 0) (void)::ftruncate(fd, before);
      return;
    }
    done += static_cast<size_t>(n);
  }
#endif
}
}  // namespace

void Init(const std::string& outputDir) {
  std::lock_guard lk(mu);
  if (isOpen()) return;
  path = (std::filesystem::path(outputDir) / kFileName).string();
  openLocked();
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
  closeLocked();
  path.clear();
  rotateBytes = kRotateBytes;
}

void SetRotateBytesForTest(int64_t bytes) {
  std::lock_guard lk(mu);
  rotateBytes = bytes;
}

}  // namespace kestrune::eventlog
