/*
 * Drives the capture loop's time by hand in tests. Every member takes the object's mutex, so the
 * driving thread and the loop's thread can both call in. The ticker counts each EnterWait. Tick
 * and Deliver read that count, hand over an item, then block on the condition variable until the
 * count passes it. That happens once the loop has handled the item and is waiting again.
 */
#include "capture/testing/clock.h"

#include <ctime>

namespace kestrune::capture {

std::chrono::nanoseconds ThreadCpuTime() {
#ifdef CLOCK_THREAD_CPUTIME_ID
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
#endif
  // Without a per-thread processor clock, steady time since its epoch is returned, so
  // LastTickHandling then also counts time when the thread was not running.
  return std::chrono::steady_clock::now().time_since_epoch();
}

TimePoint ManualClock::Now() {
  std::lock_guard lk(mu_);
  return now_;
}

void ManualClock::Sleep(std::chrono::milliseconds d) {
  std::lock_guard lk(mu_);
  now_ += d;
  ++sleeps_;
}

void ManualClock::Set(TimePoint now) {
  std::lock_guard lk(mu_);
  now_ = now;
}

int ManualClock::Sleeps() {
  std::lock_guard lk(mu_);
  return sleeps_;
}

void ManualTicker::Reset(std::chrono::seconds period) {
  std::lock_guard lk(mu_);
  period_ = period;
  running_ = true;
  ++resets_;
  // AwaitStart waits for the wait count to pass this mark, that is, for the first wait after this
  // Reset.
  waitsAtReset_ = waits_;
}

void ManualTicker::Stop() {
  std::lock_guard lk(mu_);
  running_ = false;
}

ChanBase& ManualTicker::EnterWait() {
  {
    std::lock_guard lk(mu_);
    ++waits_;
    // Handling is measured on the loop's thread from Take to its next wait. A wait with no Take
    // before it leaves the last value as it was.
    if (takenAt_) lastHandling_ = ThreadCpuTime() - *takenAt_;
    takenAt_.reset();
  }
  // Notified outside the lock; AwaitStart and awaitWaits each recheck their own condition.
  cv_.notify_all();
  return ticks_;
}

std::optional<TickTime> ManualTicker::Take() {
  auto t = ticks_.tryRecv();
  if (t) {
    std::lock_guard lk(mu_);
    takenAt_ = ThreadCpuTime();
  }
  return t;
}

std::chrono::nanoseconds ManualTicker::LastTickHandling() {
  std::lock_guard lk(mu_);
  return lastHandling_;
}

void ManualTicker::AwaitStart() {
  // A loop that ended stopped the ticker; the new one starts it again before
  // its first wait.
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return running_ && waits_ > waitsAtReset_; });
}

void ManualTicker::Tick(TimePoint t) { Tick(t, SteadyAlike(t)); }

void ManualTicker::Tick(TimePoint wall, Deadline steady) {
  // The count is read before the send: the loop, already waiting, counts one more wait only after
  // it has handled this tick.
  int64_t n = waits();
  ticks_.send(TickTime{wall, steady});
  awaitWaits(n + 1);
}

std::chrono::seconds ManualTicker::Period() {
  std::lock_guard lk(mu_);
  return period_;
}

int ManualTicker::Resets() {
  std::lock_guard lk(mu_);
  return resets_;
}

bool ManualTicker::Running() {
  std::lock_guard lk(mu_);
  return running_;
}

int64_t ManualTicker::waits() {
  std::lock_guard lk(mu_);
  return waits_;
}

void ManualTicker::awaitWaits(int64_t n) {
  std::unique_lock lk(mu_);
  cv_.wait(lk, [&] { return waits_ >= n; });
}

}  // namespace kestrune::capture
