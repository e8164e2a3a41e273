#include "capture/clock.h"

#include <thread>

namespace kestrune::capture {

TimePoint SystemClock::Now() { return NowMs(); }

void SystemClock::Sleep(std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }

void SystemTicker::Reset(std::chrono::seconds period) {
  using namespace std::chrono;
  // A hand-edited interval of centuries must not overflow the deadline.
  constexpr seconds kLongest = hours(24 * 365 * 100);
  period_ = duration_cast<steady_clock::duration>(std::min(period, kLongest));
  next_ = steady_clock::now() + period_;
  running_ = true;
}

void SystemTicker::Stop() { running_ = false; }

Deadline SystemTicker::NextDue() { return running_ ? next_ : kNoDeadline; }

std::optional<TickTime> SystemTicker::Take() {
  using namespace std::chrono;
  if (!running_) return std::nullopt;
  auto now = steady_clock::now();
  if (now < next_) return std::nullopt;
  // The tick carries the wall time at which it fell due, even when it waited
  // behind a slow tick.
  TickTime due{NowMs() - duration_cast<milliseconds>(now - next_), next_};
  // Ticks that fell due meanwhile are dropped, not queued.
  next_ += period_;
  if (next_ <= now) next_ += ((now - next_) / period_ + 1) * period_;
  return due;
}

}  // namespace kestrune::capture
