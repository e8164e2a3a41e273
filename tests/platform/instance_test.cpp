// The one-instance guard, exercised by real child processes.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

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

TEST_F(SingleInstance, LockFileBehindASymlinkIsNotFollowedAndTheProgramRuns) {
  const fs::path target = dir_ / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir_ / "kestrune.lock");

  Instance first = Instance::start(true);
  Instance second = Instance::start(false);
  second.reap();
  first.kill();
  // No guard could be set up, so both run; the target stays as it was.
  EXPECT_TRUE(first.admitted);
  EXPECT_TRUE(second.admitted);
  std::ifstream in(target);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
}

}  // namespace
}  // namespace kestrune::platform
