// What Insert acknowledged survives a killed process and a full disk.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "db/crashrow.h"
#include "db/dbtest.h"

namespace kestrune::db {
namespace {

using kestrune::testing::RawDb;
using kestrune::testing::TempDir;

// Reopens the directory and checks every acknowledged row byte for byte.
void expectRowsIntact(const std::string& dir, const std::map<int64_t, std::vector<uint8_t>>& acked) {
  ASSERT_TRUE(Open(dir));
  auto all = List();
  ASSERT_TRUE(all) << all.error().text();
  std::map<int64_t, int64_t> idByTime;
  for (const auto& s : *all) idByTime[ToUnixMs(s.CapturedAt)] = s.ID;
  for (const auto& [at, bytes] : acked) {
    auto it = idByTime.find(at);
    ASSERT_NE(it, idByTime.end()) << "acknowledged row " << at << " is missing";
    auto stored = LoadJPEG(it->second);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(*stored == bytes) << "row " << at << " differs";
  }
  Close();
  EXPECT_EQ(RawDb(dir + "/recorder.db").text("PRAGMA integrity_check"), "ok");
}

// Starts the child with its stdout on a pipe; returns its pid and the read end.
std::pair<pid_t, int> spawnChild(const std::string& dir, int run) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::close(fds[0]);
    ::close(fds[1]);
    const std::string runText = std::to_string(run);
    ::execl(KESTRUNE_INSERT_CHILD, KESTRUNE_INSERT_CHILD, dir.c_str(), runText.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Whole lines read so far; keeps a partial line in `pending`.
void readLines(int fd, std::string& pending, std::vector<std::string>& lines, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return;
  char buf[4096];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n <= 0) return;
  pending.append(buf, static_cast<size_t>(n));
  size_t nl;
  while ((nl = pending.find('\n')) != std::string::npos) {
    lines.push_back(pending.substr(0, nl));
    pending.erase(0, nl + 1);
  }
}

TEST(Durability, KilledWriterLosesNothingAcknowledged) {
  TempDir tmp;
  std::mt19937 rng(std::random_device{}());
  std::map<int64_t, std::vector<uint8_t>> acked;
  for (int run = 1; run <= 6; ++run) {
    auto [pid, fd] = spawnChild(tmp.str(), run);
    ASSERT_GT(pid, 0);
    // Kill after a random number of acknowledgements, at a random moment
    // inside the following insert.
    const size_t killAfter = 5 + rng() % 150;
    std::string pending;
    std::vector<std::string> lines;
    while (lines.size() < killAfter) {
      const size_t before = lines.size();
      readLines(fd, pending, lines, 10000);
      ASSERT_GT(lines.size() + pending.size(), before) << "child stopped acknowledging (run " << run << ")";
    }
    ::usleep(rng() % 3000);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    // Everything written before the kill is an acknowledgement too.
    for (;;) {
      const size_t before = lines.size() + pending.size();
      readLines(fd, pending, lines, 0);
      if (lines.size() + pending.size() == before) break;
    }
    ::close(fd);
    for (const auto& line : lines) {
      int r = 0;
      int64_t seq = 0;
      std::istringstream(line) >> r >> seq;
      const int64_t key = r * int64_t{1000000} + seq;
      acked[key] = kestrune::testing::crashRowBytes(key);
    }
  }
  expectRowsIntact(tmp.str(), acked);
}

// A small tmpfs fills up under the inserts.
TEST(Durability, FullDiskFailsInsertAndKeepsAcknowledgedRows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs; skipped";
  TempDir tmp;
  const std::string dir = tmp / "disk";
  std::filesystem::create_directory(dir);
  if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=3m,mode=0700") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); skipped";
  }
  struct Unmount {
    std::string dir;
    ~Unmount() { ::umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};

  ASSERT_TRUE(Open(dir));
  // Ballast the user could delete to make room again.
  std::ofstream(dir + "/ballast") << std::string(512 * 1024, 'b');
  auto sid = NewSession("full");
  ASSERT_TRUE(sid);
  std::map<int64_t, std::vector<uint8_t>> acked;
  int failures = 0;
  for (int64_t i = 0; i < 200 && failures < 5; ++i) {
    auto bytes = kestrune::testing::bytesFor(static_cast<uint64_t>(i), 64 * 1024);
    auto s = Insert({.SessionID = *sid, .CapturedAt = FromUnixMs(i), .WindowTitle = "t", .ProcessName = "p", .Width = 1,
                     .Height = 1, .Jpeg = bytes});
    if (s) {
      acked[i] = std::move(bytes);
    } else {
      ++failures;
      EXPECT_FALSE(s.error().text().empty());
    }
  }
  EXPECT_EQ(failures, 5) << "the disk never filled up";
  EXPECT_GT(acked.size(), 5u);
  Close();
  std::filesystem::remove(dir + "/ballast");
  expectRowsIntact(dir, acked);
}

}  // namespace
}  // namespace kestrune::db
