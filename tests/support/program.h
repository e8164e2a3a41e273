// The real program in a child process, and read-only queries on the
// recorder.db it writes: shared by the end-to-end and the window tests.
// The including test defines KESTRUNE_EXE, the program's path.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/raw_db.h"
#include "support/temp_dir.h"
#include "support/xdesk.h"

namespace kestrune::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << text;
}

inline fs::path makeTempDir() { return TempDir::create("kestrune-e2e"); }

inline std::vector<std::string> listDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.push_back(e.path().lexically_relative(dir));
  std::sort(names.begin(), names.end());
  return names;
}

// One run of the program in a working directory, its standard error kept in
// a file beside it.
class Program {
 public:
  Program(const fs::path& cwd, const std::vector<std::string>& args, const std::vector<std::string>& env = {})
      : errPath_(cwd.parent_path() / (cwd.filename().string() + ".stderr")) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      int fd = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
      dup2(fd, 1);
      for (const auto& e : env) putenv(strdup(e.c_str()));
      std::vector<char*> argv = {const_cast<char*>(KESTRUNE_EXE)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(KESTRUNE_EXE, argv.data());
      _exit(127);
    }
  }
  Program(const Program&) = delete;
  ~Program() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The exit status once the process ended within the limit: the code of a
  // normal exit, or 128 + the signal that ended it.
  std::optional<int> wait(std::chrono::milliseconds limit = 20s) {
    eventually(
        [&] {
          int st = 0;
          if (!status_ && waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
          return status_.has_value();
        },
        limit);
    return status_;
  }
  bool running() {
    return !wait(0ms).has_value();
  }
  void signal(int sig) { kill(pid_, sig); }
  std::string stderrText() const { return readFile(errPath_); }

 private:
  fs::path errPath_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Read-only queries on a recorder.db that the program may be writing.
class Db : public RawDb {
 public:
  explicit Db(const fs::path& path) : RawDb(path.string(), RawDb::Mode::Watch) {}
};

// A suite that starts the program: a lock directory of its own, so a
// Kestrune that runs on this machine does not turn its starts into second
// instances.
class ProgramSuite : public ::testing::Test {
 protected:
  // A folder of the test's own, kept when the test failed.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display with a tray host (run through ctest)";
    root_ = makeTempDir();
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    if (!root_.empty() && !HasFailure()) fs::remove_all(root_);
  }

  static void SetUpTestSuite() {
    runtime_ = makeTempDir();
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  static void TearDownTestSuite() { fs::remove_all(runtime_); }

  static inline fs::path runtime_;
  fs::path root_;
};

}  // namespace kestrune::testing
