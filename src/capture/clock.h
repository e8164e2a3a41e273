// The capture loop's time: the present, a short sleep, and a periodic ticker.
// The system ones run the program; the manual ones (capture/testing/clock.h,
// kestrune::capture_testing) let tests and benchmarks drive the loop tick by
// tick without waiting.
#pragma once

#include <chrono>
#include <cstdint>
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

// A periodic timer that keeps at most one pending tick. Each time the loop
// waits it asks EnterWait() for a channel to wait on besides its own, waits
// until NextDue() at the latest, then asks Take().
class Ticker {
 public:
  virtual ~Ticker() = default;
  // (Re)starts: the next tick falls due one period from now.
  virtual void Reset(std::chrono::seconds period) = 0;
  virtual void Stop() = 0;
  // Called once per wait of the loop, as it begins (the manual ticker counts
  // them); the channel that holds a tick delivered by hand (never filled by a
  // timer).
  virtual ChanBase& EnterWait() = 0;
  // When the next tick falls due; kNoDeadline when stopped or driven by hand.
  virtual Deadline NextDue() = 0;
  // The due time of the pending tick, taking it; nullopt when none is due.
  virtual std::optional<TickTime> Take() = 0;
};

class SystemClock : public Clock {
 public:
  TimePoint Now() override;
  void Sleep(std::chrono::milliseconds d) override;
};

class SystemTicker : public Ticker {
 public:
  void Reset(std::chrono::seconds period) override;
  void Stop() override;
  ChanBase& EnterWait() override { return never_; }
  Deadline NextDue() override;
  std::optional<TickTime> Take() override;

 private:
  Chan<Signal> never_;
  bool running_ = false;
  std::chrono::steady_clock::duration period_{};
  Deadline next_ = kNoDeadline;
};

}  // namespace kestrune::capture
