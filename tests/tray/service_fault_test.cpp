// A callback of the program that throws on the tray service's loop: the
// exception stops at the loop instead of unwinding through GLib's C frames,
// reaches the fault callback, and the request it answered still takes effect.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace kestrune {
namespace {

namespace service = platform::tray;

TEST(TrayService, AThrowingQuitRequestStopsAtTheLoopAndStillQuits) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run through ctest)";
  // Before any thread starts: the signal reaches the service's loop only.
  service::DeferQuitRequests();

  std::mutex mu;
  std::vector<std::string> faults;
  std::atomic<int> exits{0};
  auto ran = service::Run({.onReady = [] { ::kill(::getpid(), SIGTERM); },
                           .onExit = [&] { ++exits; },
                           .onQuitRequest = [] { throw std::bad_alloc(); },
                           .onDisplayLost = {},
                           .onFault =
                               [&](const Error& e) {
                                 std::lock_guard lk(mu);
                                 faults.push_back(e.text());
                               }});
  ASSERT_TRUE(ran) << ran.error().text();
  EXPECT_EQ(faults, std::vector<std::string>{"tray: quit request: std::bad_alloc"});
  EXPECT_EQ(exits.load(), 1) << "the quit ran to its end";
}

}  // namespace
}  // namespace kestrune
