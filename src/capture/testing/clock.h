// Test doubles of the capture loop's time, for tests and benchmarks only
// (kestrune::capture_testing; the program does not link them): a clock that
// is set by hand and a ticker that ticks when told.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "capture/clock.h"
#include "common/chan.h"
#include "common/timefmt.h"

namespace kestrune::capture {

// Processor time of the calling thread (wall time where there is none).
std::chrono::nanoseconds ThreadCpuTime();

// Now() is whatever was set; Sleep() advances it without waiting.
class ManualClock : public Clock {
 public:
  explicit ManualClock(TimePoint now = TimePoint{}) : now_(now) {}
  TimePoint Now() override;
  void Sleep(std::chrono::milliseconds d) override;
  void Set(TimePoint now);
  int Sleeps();

 private:
  std::mutex mu_;
  TimePoint now_;
  int sleeps_ = 0;
};

// Ticks only when told. Every call that hands the loop something waits until
// the loop has handled it and is waiting again, so the caller can look at the
// outcome at once. Use it from one driving thread, with the loop waiting.
class ManualTicker : public Ticker {
 public:
  void Reset(std::chrono::seconds period) override;
  void Stop() override;
  ChanBase& EnterWait() override;
  Deadline NextDue() override { return kNoDeadline; }
  std::optional<TickTime> Take() override;

  // Waits until a loop that was just started waits for the first time.
  void AwaitStart();
  // Delivers a tick due at t and waits until it was handled. Without a
  // steady reading the steady clock runs alike the wall clock.
  void Tick(TimePoint t);
  void Tick(TimePoint wall, Deadline steady);
  // Sends on one of the loop's channels and waits until it was handled.
  template <class T>
  void Deliver(Chan<T>& ch, T item) {
    int64_t n = waits();
    ch.send(std::move(item));
    awaitWaits(n + 1);
  }

  std::chrono::seconds Period();
  int Resets();
  bool Running();
  // The processor time the loop's thread spent from taking the last tick
  // until it waited again (for benchmarks: it leaves out the hand-over
  // between threads and the time other processes had the processor).
  std::chrono::nanoseconds LastTickHandling();

 private:
  int64_t waits();
  void awaitWaits(int64_t n);

  Chan<TickTime> ticks_;
  std::mutex mu_;
  std::condition_variable cv_;
  int64_t waits_ = 0;
  int64_t waitsAtReset_ = 0;
  int resets_ = 0;
  bool running_ = false;
  std::chrono::seconds period_{};
  std::optional<std::chrono::nanoseconds> takenAt_;
  std::chrono::nanoseconds lastHandling_{};
};

}  // namespace kestrune::capture
