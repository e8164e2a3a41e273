// The one-instance guard, exercised by real child processes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/instance.h"
#include "support/temp_dir.h"

namespace kestrune::platform {
namespace {

namespace fs = std::filesystem;

// A child process that calls AcquireSingleInstance, reports the answer and,
// with hold, keeps running (and holding what it got) until it is killed.
struct Instance {
  pid_t pid = -1;
  bool admitted = false;

  static Instance start(bool hold) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    Instance in;
    in.pid = fork();
    if (in.pid == 0) {
      close(fds[0]);
      const char answer = AcquireSingleInstance() ? 'y' : 'n';
      if (write(fds[1], &answer, 1) != 1) _exit(3);
      if (hold) pause();
      _exit(0);
    }
    close(fds[1]);
    char answer = 0;
    EXPECT_EQ(read(fds[0], &answer, 1), 1);
    close(fds[0]);
    in.admitted = answer == 'y';
    return in;
  }
  void kill() {
    ::kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  void reap() { waitpid(pid, nullptr, 0); }
};

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.str().c_str(), 1); }
  TempDir dir_;
};

TEST_F(SingleInstance, SecondIsRefusedAndAdmittedAgainOnceTheFirstHasDied) {
  Instance first = Instance::start(true);
  ASSERT_TRUE(first.admitted);
  Instance second = Instance::start(false);
  second.reap();
  EXPECT_FALSE(second.admitted);

  const auto st = fs::status(dir_ / "kestrune.lock");
  EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  first.kill();  // a crash: nobody cleans up
  Instance third = Instance::start(false);
  third.reap();
  EXPECT_TRUE(third.admitted);
}

// A link or a file that is not a lock in the lock's place is replaced by a
// real lock, never followed: the target stays as it was and the guard works.
TEST_F(SingleInstance, ALinkInTheLocksPlaceIsReplacedNotFollowed) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir_ / "kestrune.lock");

  Instance first = Instance::start(true);
  Instance second = Instance::start(false);
  second.reap();
  first.kill();
  EXPECT_TRUE(first.admitted);
  EXPECT_FALSE(second.admitted);
  EXPECT_FALSE(fs::is_symlink(dir_ / "kestrune.lock"));
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

// The first instance, in a child, counts the open requests of later starts
// on a pipe; the test is the later start.
TEST_F(SingleInstance, ALaterStartAsksTheRunningOneToOpenItsWindow) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t first = fork();
  if (first == 0) {
    close(fds[0]);
    const int out = fds[1];
    if (!AcquireSingleInstance()) _exit(2);
    OnOpenRequest([out] { (void)!write(out, "o", 1); });
    (void)!write(out, "r", 1);  // ready
    for (;;) pause();
  }
  close(fds[1]);
  auto next = [&](int ms) {
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, ms) != 1 || read(fds[0], &c, 1) != 1) return '-';
    return c;
  };
  ASSERT_EQ(next(10000), 'r');
  Instance second = Instance::start(false);
  second.reap();
  EXPECT_FALSE(second.admitted);
  for (int i = 0; i < 2; ++i) {
    AskRunningInstanceToOpen();
    EXPECT_EQ(next(10000), 'o') << "request " << i;
  }
  EXPECT_EQ(fs::status(dir_ / "kestrune.sock").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  close(fds[0]);
  // Its socket file is left behind: a request now goes nowhere and returns,
  // and the next first instance listens on the same name again.
  AskRunningInstanceToOpen();
  Instance third = Instance::start(false);
  third.reap();
  EXPECT_TRUE(third.admitted);
}

// Without a runtime directory the lock lives in a private folder of ours in
// the temporary directory; one that somebody else made (or opened to all)
// is not used, and the guard still works.
TEST_F(SingleInstance, WithoutARuntimeDirectoryOnlyAPrivateFolderOfOursIsUsed) {
  unsetenv("XDG_RUNTIME_DIR");
  const fs::path tmp = dir_ / "tmp", home = dir_ / "home";
  fs::create_directories(tmp);
  fs::create_directories(home);
  ::chmod(home.c_str(), 0755);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  const fs::path squatted = tmp / ("kestrune-" + std::to_string(getuid()));
  struct Case {
    const char* name;
    bool squat;
    fs::path lock;
  };
  for (const Case& c : {Case{"own folder", false, squatted / "kestrune.lock"},
                        Case{"folder of another user", true, home / ".kestrune.lock"}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(squatted);
    if (c.squat) {
      fs::create_directories(squatted);
      ::chmod(squatted.c_str(), 0777);
      ASSERT_EQ(::chown(squatted.c_str(), getuid() + 4242, getgid()), 0);
    }
    Instance first = Instance::start(true);
    Instance second = Instance::start(false);
    second.reap();
    first.kill();
    EXPECT_TRUE(first.admitted);
    EXPECT_FALSE(second.admitted) << "the guard was off";
    EXPECT_TRUE(fs::is_regular_file(c.lock));
    if (c.squat) {
      EXPECT_TRUE(fs::is_empty(squatted)) << "a file in a stranger's folder";
    } else {
      EXPECT_EQ(fs::status(squatted).permissions() & fs::perms::all, fs::perms::owner_all);
    }
  }
  unsetenv("TMPDIR");
}

}  // namespace
}  // namespace kestrune::platform
