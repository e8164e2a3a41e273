#include "common/chan.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using namespace std::chrono_literals;

TEST(Chan, OneSlotTrySendDropsWhileOccupied) {
  Chan<std::string> c;
  EXPECT_FALSE(c.tryRecv());
  EXPECT_TRUE(c.trySend("a"));
  EXPECT_FALSE(c.trySend("b"));  // dropped
  EXPECT_EQ(c.tryRecv(), "a");
  EXPECT_FALSE(c.tryRecv());
}

TEST(Chan, SendWaitsUntilTheReceiverTakesTheEarlierItem) {
  Chan<int> c;
  c.send(1);
  std::atomic<bool> second{false};
  std::thread t([&] {
    c.send(2);
    second = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(second.load());  // still waiting for room
  EXPECT_EQ(c.recv(), 1);
  EXPECT_EQ(c.recv(), 2);
  t.join();
  EXPECT_TRUE(second.load());
}

TEST(Chan, SendNeverBlocksOnceTheReceiverIsGone) {
  Chan<Signal> c;
  c.send(Signal{});
  auto blocked = std::async(std::launch::async, [&] { return c.send(Signal{}); });
  EXPECT_EQ(blocked.wait_for(50ms), std::future_status::timeout);
  c.receiverGone();
  EXPECT_FALSE(blocked.get());  // woken, item dropped
  EXPECT_FALSE(c.send(Signal{}));
  EXPECT_FALSE(c.trySend(Signal{}));
  // A receiver that runs again gets signals as before.
  c.receiverBack();
  EXPECT_TRUE(c.tryRecv());
  EXPECT_TRUE(c.trySend(Signal{}));
  EXPECT_TRUE(c.tryRecv());
}

TEST(Chan, PostNeverWaitsAndKeepsTheOrder) {
  Chan<int> c;
  ASSERT_TRUE(c.send(1));
  auto posted = std::async(std::launch::async, [&] {
    for (int i = 2; i <= 4; ++i) c.post(i);
  });
  ASSERT_EQ(posted.wait_for(5s), std::future_status::ready) << "post waited for room";
  EXPECT_FALSE(c.trySend(9)) << "the slot is still taken";
  EXPECT_EQ(waitAny({&c}, std::chrono::steady_clock::now()), 0);
  for (int want = 1; want <= 4; ++want) EXPECT_EQ(c.tryRecv(), want);
  EXPECT_FALSE(c.ready());
  c.receiverGone();
  EXPECT_FALSE(c.post(5));
  EXPECT_FALSE(c.tryRecv());
}

TEST(WaitAny, ReportsTheFirstReadyChannelInTheOrderGiven) {
  Chan<Signal> quit, pause;
  Chan<int> tick;
  tick.trySend(5);
  pause.trySend(Signal{});
  EXPECT_EQ(waitAny({&quit, &pause, &tick}), 1);
  pause.tryRecv();
  EXPECT_EQ(waitAny({&quit, &pause, &tick}), 2);
  quit.trySend(Signal{});
  EXPECT_EQ(waitAny({&quit, &pause, &tick}), 0);
}

TEST(WaitAny, DeadlinePassesWhenNothingArrives) {
  Chan<Signal> a, b;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waitAny({&a, &b}, start + 30ms), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_EQ(waitAny({&a, &b}, start), -1);  // a past deadline returns at once
}

TEST(WaitAny, WakesOnASendFromAnotherThread) {
  Chan<Signal> a;
  Chan<int> b;
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    b.send(9);
  });
  EXPECT_EQ(waitAny({&a, &b}, std::chrono::steady_clock::now() + 10s), 1);
  EXPECT_EQ(b.tryRecv(), 9);
  t.join();
}

// Many senders on several channels, one receiver waiting on all of them:
// every waiting send arrives exactly once, no wake-up is lost.
TEST(WaitAny, NoItemIsLostUnderContention) {
  constexpr int kPerSender = 2000;
  Chan<int> c0, c1, c2;
  Chan<int>* chans[] = {&c0, &c1, &c2};
  std::vector<std::thread> senders;
  for (int s = 0; s < 3; ++s) {
    senders.emplace_back([&, s] {
      for (int i = 0; i < kPerSender; ++i) chans[s]->send(i);
    });
  }
  int next[3] = {0, 0, 0};
  int got = 0;
  while (got < 3 * kPerSender) {
    const int idx = waitAny({&c0, &c1, &c2}, std::chrono::steady_clock::now() + 10s);
    ASSERT_GE(idx, 0) << "lost wake-up after " << got << " items";
    auto v = chans[idx]->tryRecv();
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, next[idx]++);  // in order per channel
    ++got;
  }
  for (auto& t : senders) t.join();
  EXPECT_FALSE(c0.ready() || c1.ready() || c2.ready());
}

}  // namespace
}  // namespace kestrune
