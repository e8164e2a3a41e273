#include "state/state.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kestrune::state {
namespace {

using namespace std::chrono_literals;

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetForTest(); }
  void TearDown() override { ResetForTest(); }
};

TEST_F(StateTest, ConfigIsAllZeroUntilPublishedAndCopiedWhole) {
  EXPECT_EQ(Config(), config::Config{});
  config::Config c = config::Default();
  SetConfig(c);
  c.Monitors.push_back(3);  // the caller's record is not shared
  EXPECT_EQ(Config(), config::Default());
  auto copy = Config();
  copy.ScheduleDays.clear();
  EXPECT_EQ(Config().ScheduleDays.size(), 5u);
}

TEST_F(StateTest, ConfigSentOnTheChannelIsACopy) {
  config::Config c = config::Default();
  SetConfig(c);
  ConfigCh.send(Config());
  c.IntervalSeconds = 99;
  SetConfig(c);
  EXPECT_EQ(ConfigCh.tryRecv()->IntervalSeconds, 2);
}

TEST_F(StateTest, ToggleSignalsTheLoopBeforeTheListenersInOrder) {
  std::vector<std::string> calls;
  std::mutex mu;
  OnPauseChange([&](bool p) {
    std::lock_guard lk(mu);
    // The capture loop's signal is already in the channel when listeners run.
    calls.push_back(std::string("tray:") + (p ? "1" : "0") + (PauseCh.ready() ? "+sig" : ""));
  });
  OnPauseChange([&](bool p) {
    std::lock_guard lk(mu);
    calls.push_back(std::string("window:") + (p ? "1" : "0"));
    // A listener may read the state without deadlock: no lock is held.
    EXPECT_EQ(IsPaused(), p);
  });
  TogglePause();
  EXPECT_TRUE(IsPaused());
  ASSERT_TRUE(PauseCh.tryRecv());
  TogglePause();
  EXPECT_FALSE(IsPaused());
  ASSERT_TRUE(PauseCh.tryRecv());
  EXPECT_EQ(calls, (std::vector<std::string>{"tray:1+sig", "window:1", "tray:0+sig", "window:0"}));
}

TEST_F(StateTest, TwoTogglesReachARunningLoopAsTwoSignals) {
  std::atomic<int> received{0};
  std::atomic<bool> stop{false};
  std::thread loop([&] {
    bool loopPaused = false;
    while (!stop) {
      if (waitAny({&QuitCh, &PauseCh}, std::chrono::steady_clock::now() + 5s) == 1 && PauseCh.tryRecv()) {
        loopPaused = !loopPaused;
        ++received;
      } else if (QuitCh.tryRecv()) {
        break;
      }
    }
    EXPECT_FALSE(loopPaused);  // ends where it began
  });
  TogglePause();
  TogglePause();
  while (received < 2) std::this_thread::sleep_for(1ms);
  QuitCh.send(Signal{});
  loop.join();
  EXPECT_EQ(received, 2);
  EXPECT_FALSE(IsPaused());
}

TEST_F(StateTest, ToggleNeverBlocksOnceTheLoopHasEnded) {
  int listenerCalls = 0;
  OnPauseChange([&](bool) { ++listenerCalls; });
  TogglePause();  // fills the slot; nobody takes it
  PauseCh.receiverGone();
  auto f = std::async(std::launch::async, [] {
    for (int i = 0; i < 5; ++i) TogglePause();
  });
  ASSERT_EQ(f.wait_for(5s), std::future_status::ready) << "TogglePause blocked";
  EXPECT_EQ(listenerCalls, 6);
  EXPECT_FALSE(IsPaused());  // six flips
}

TEST_F(StateTest, SecondHotkeyPressWhilePendingIsDropped) {
  EXPECT_TRUE(HotkeyCh.trySend(Signal{}));
  EXPECT_FALSE(HotkeyCh.trySend(Signal{}));
  ASSERT_TRUE(HotkeyCh.tryRecv());
  EXPECT_FALSE(HotkeyCh.tryRecv());
}

TEST_F(StateTest, RacingTogglesAndReadersStayConsistent) {
  std::atomic<int> signals{0};
  std::atomic<bool> done{false};
  std::thread loop([&] {
    while (!done || PauseCh.ready()) {
      if (PauseCh.recvUntil(std::chrono::steady_clock::now() + 10ms)) ++signals;
    }
  });
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) {
    ts.emplace_back([t] {
      for (int i = 0; i < 200; ++i) {
        if (t % 2 == 0) {
          TogglePause();
        } else {
          auto c = config::Default();
          c.IntervalSeconds = i + 1;
          SetConfig(c);
          EXPECT_EQ(Config().ScheduleDays.size(), 5u);
        }
      }
    });
  }
  for (auto& th : ts) th.join();
  done = true;
  loop.join();
  EXPECT_EQ(signals, 400);
  EXPECT_FALSE(IsPaused());  // an even number of flips
}

// The window's thread never waits for a loop that is busy in a tick (it
// takes nothing meanwhile): toggles and commits return at once, and the loop
// later finds every one in order.
TEST_F(StateTest, TogglesAndCommitsNeverWaitForABusyLoop) {
  const auto file = std::filesystem::temp_directory_path() / ("state_test_" + std::to_string(::getpid()) + ".yaml");
  SetConfigPath(file.string());
  auto f = std::async(std::launch::async, [] {
    for (int i = 0; i < 3; ++i) TogglePause();
    for (int64_t interval : {3, 4}) {
      auto c = config::Default();
      c.IntervalSeconds = interval;
      EXPECT_TRUE(CommitConfig(c));
    }
  });
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready) << "blocked on a busy loop";
  for (bool want : {true, false, true}) EXPECT_EQ(PauseCh.tryRecv(), want);
  EXPECT_EQ(ConfigCh.tryRecv()->IntervalSeconds, 3);
  EXPECT_EQ(ConfigCh.tryRecv()->IntervalSeconds, 4);
  EXPECT_EQ(Config().IntervalSeconds, 4);
  EXPECT_EQ(config::Load(file.string())->IntervalSeconds, 4);
  std::filesystem::remove(file);
}

// Two threads toggling at once (the tray and the window's button): every
// listener hears the values in the order of the flips, so the last value it
// heard is the state, and the loop's channel carries the same sequence.
TEST_F(StateTest, ConcurrentTogglesReachListenersAndTheLoopInOrder) {
  constexpr int kPerThread = 4000;
  std::vector<bool> heard;  // touched by one toggler at a time when ordered
  std::mutex heardMu;
  OnPauseChange([&](bool p) {
    std::lock_guard lk(heardMu);
    heard.push_back(p);
  });
  std::vector<bool> loopGot;
  std::atomic<bool> done{false};
  std::thread loop([&] {
    while (!done || PauseCh.ready()) {
      if (auto v = PauseCh.recvUntil(std::chrono::steady_clock::now() + 10ms)) loopGot.push_back(*v);
    }
  });
  std::vector<std::thread> ts;
  for (int t = 0; t < 2; ++t) {
    ts.emplace_back([] {
      for (int i = 0; i < kPerThread; ++i) TogglePause();
    });
  }
  for (auto& th : ts) th.join();
  done = true;
  loop.join();
  ASSERT_EQ(heard.size(), size_t{2 * kPerThread});
  ASSERT_EQ(loopGot.size(), size_t{2 * kPerThread});
  int outOfOrder = 0;
  for (size_t i = 0; i < heard.size(); ++i) {
    const bool want = i % 2 == 0;  // true, false, true, ...
    if (heard[i] != want || loopGot[i] != want) ++outOfOrder;
  }
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_FALSE(IsPaused());
  EXPECT_EQ(heard.back(), IsPaused());
}

}  // namespace
}  // namespace kestrune::state
