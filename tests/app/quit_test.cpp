// Quitting ends the program by returning from main with every thread of its
// own joined: at the process's exit only the main thread and the libraries'
// named threads (GLib's) remain, and the leak check that runs after main
// returns finds nothing. Once by a signal and once from the tray menu.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/xdesk.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace kestrune::testing;
using namespace std::chrono_literals;

enum class QuitBy { Signal, Menu };

// The program under gdb, stopped at its exit_group to list the threads then
// alive. The leak check would need ptrace itself: off under gdb.
class UnderGdb {
 public:
  UnderGdb(const fs::path& cwd, const fs::path& out) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      execlp("gdb", "gdb", "-q", "-batch", "-nx", "-ex", "set pagination off", "-ex",
             "handle SIGTERM nostop noprint pass", "-ex", "handle SIGPIPE nostop noprint pass", "-ex",
             "catch syscall exit_group", "-ex", "run", "-ex", "info threads", "-ex", "kill", "--args", KESTRUNE_EXE,
             static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  UnderGdb(const UnderGdb&) = delete;
  ~UnderGdb() {
    if (!ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The program's process: gdb's child.
  std::optional<pid_t> program() const {
    std::ifstream f("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
    pid_t child = 0;
    if (f >> child) return child;
    return std::nullopt;
  }
  bool wait(std::chrono::milliseconds limit) {
    return eventually([&] { return ended_ || (ended_ = waitpid(pid_, nullptr, WNOHANG) == pid_); }, limit);
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

// The names of the threads gdb listed at the exit, the current one first.
std::vector<std::string> threadsAtExit(const std::string& gdbOut, bool& caught) {
  caught = gdbOut.find("hit Catchpoint 1 (call to syscall exit_group)") != std::string::npos;
  std::vector<std::string> names;
  // A row: * 1    Thread 0x7f.. (LWP 621) "kestrune"  __GI__exit (...)
  const std::regex row(R"re(^(\*| ) +\d+ +Thread [^"]*"([^"]*)")re");
  std::istringstream in(gdbOut);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    if (m[1] == "*") {
      names.insert(names.begin(), m[2]);
    } else {
      names.push_back(m[2]);
    }
  }
  return names;
}

class Quit : public ProgramSuite {
 protected:
  // Records, opens the window through a second start if asked, and quits.
  void runAndQuit(const fs::path& dir, QuitBy by, bool window, const std::function<void(int)>& signal) {
    const fs::path dbPath = dir / "screenshots" / "recorder.db";
    ASSERT_TRUE(eventually([&] { return fs::exists(dbPath) && Db(dbPath).count("SELECT COUNT(*) FROM screenshots") >= 1; },
                           60s));
    if (window) {
      fs::path other = root_ / ("second" + std::to_string(++starts_));
      fs::create_directories(other);
      Program second(other, {});
      EXPECT_EQ(second.wait(30s), 0);
      ASSERT_TRUE(eventually([] { return sh("xdotool search --onlyvisible --name '^Kestrune$'").has_value(); }, 60s))
          << "the window did not open";
    }
    if (by == QuitBy::Signal) {
      signal(SIGTERM);
      return;
    }
    std::optional<Box> icon;
    ASSERT_TRUE(eventually([&] {
      icon = trayBox();
      return icon && countNear(grabRgb(*icon), kRed) > 10;
    }, 30s)) << "the recording icon never showed in the tray";
    ASSERT_TRUE(pickTrayEntry(*icon, "Beenden"));
  }

  int starts_ = 0;
};

TEST_F(Quit, ReturnsFromMainWithEveryThreadJoined) {
  for (QuitBy by : {QuitBy::Signal, QuitBy::Menu}) {
    const std::string how = by == QuitBy::Signal ? "SIGTERM" : "Beenden";
    SCOPED_TRACE(how);

    // The threads at the exit.
    {
      const fs::path dir = root_ / ("gdb-" + how);
      fs::create_directories(dir);
      writeFile(dir / "config.yaml", "interval_seconds: 1\n");
      const fs::path out = root_ / ("gdb-" + how + ".txt");
      UnderGdb run(dir, out);
      runAndQuit(dir, by, true, [&](int sig) {
        auto pid = run.program();
        ASSERT_TRUE(pid) << "no program under gdb";
        kill(*pid, sig);
      });
      ASSERT_TRUE(run.wait(120s)) << readFile(out);
      bool caught = false;
      const auto names = threadsAtExit(readFile(out), caught);
      ASSERT_TRUE(caught) << readFile(out);
      ASSERT_FALSE(names.empty()) << readFile(out);
      // Ours are unnamed, so they carry the program's name; only main may be
      // left, and it is the one that exits. The libraries name theirs.
      EXPECT_EQ(names[0], "kestrune") << readFile(out);
      EXPECT_EQ(std::count(names.begin(), names.end(), std::string("kestrune")), 1) << readFile(out);
    }

    // The leak check after main: nothing of ours left behind. Without the
    // window: Mesa's driver, unloaded when the window closes, leaves blocks
    // whose stacks no suppression can name.
    {
      const fs::path dir = root_ / ("asan-" + how);
      fs::create_directories(dir);
      writeFile(dir / "config.yaml", "interval_seconds: 1\n");
      Program p(dir, {}, {"ASAN_OPTIONS=detect_leaks=1"});
      runAndQuit(dir, by, false, [&](int sig) { p.signal(sig); });
      EXPECT_EQ(p.wait(60s), 0) << p.stderrText();
      EXPECT_EQ(p.stderrText().find("Sanitizer"), std::string::npos) << p.stderrText();
    }
  }
}

}  // namespace
}  // namespace kestrune
