// The capture loop's time: the present, a short sleep, and a periodic ticker.
// The system ones run the program; the manual ones let tests and benchmarks
// drive the loop tick by tick without waiting.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "common/chan.h"
#include "common/timefmt.h"

namespace kestrune::capture {

class Clock {
 public:
  virtual ~Clock() = default;
  // Session names and the schedule.
  virtual TimePoint Now() = 0;
  // The pause before a failed grab is tried again.
  virtual void Sleep(std::chrono::milliseconds d) = 0;
};

// When a tick fell due, on the wall clock (stored with the shot, shown to the
// user) and on the steady clock (what waits are measured on: setting the
// wall clock moves the first and not the second).
struct TickTime {
  TimePoint wall;
  Deadline steady;
};

// The steady reading that tests and benchmarks pair with a wall time when
// the two clocks run alike.
inline Deadline SteadyAlike(TimePoint wall) {
  return Deadline(std::chrono::duration_cast<Deadline::duration>(wall.time_since_epoch()));
}

// A periodic timer that keeps at most one pending tick. The loop waits on
// Ready() and until NextDue() besides its channels, then asks Take().
class Ticker {
 public:
  virtual ~Ticker() = default;
  // (Re)starts: the next tick falls due one period from now.
  virtual void Reset(std::chrono::seconds period) = 0;
  virtual void Stop() = 0;
  // A channel that holds a tick delivered by hand (never filled by a timer).
  virtual ChanBase& Ready() = 0;
  // When the next tick falls due; kNoDeadline when stopped or driven by hand.
  virtual Deadline NextDue() = 0;
  // The due time of the pending tick, taking it; nullopt when none is due.
  virtual std::optional<TickTime> Take() = 0;
};

// Processor time of the calling thread (wall time where there is none).
std::chrono::nanoseconds ThreadCpuTime();

class SystemClock : public Clock {
 public:
  TimePoint Now() override;
  void Sleep(std::chrono::milliseconds d) override;
};

class SystemTicker : public Ticker {
 public:
  void Reset(std::chrono::seconds period) override;
  void Stop() override;
  ChanBase& Ready() override { return never_; }
  Deadline NextDue() override;
  std::optional<TickTime> Take() override;

 private:
  Chan<Signal> never_;
  bool running_ = false;
  std::chrono::steady_clock::duration period_{};
  Deadline next_ = kNoDeadline;
};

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
  ChanBase& Ready() override;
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
