// Polling with a deadline: the one way tests and benchmarks wait for
// something another thread or process does.
#pragma once

#include <chrono>
#include <thread>

namespace kestrune::testing {

// Polls cond every `step` until it holds; false when `limit` passes first.
// The limit guards against hanging (generous: test machines are busy); it
// is not a measure of speed.
template <class F>
bool eventually(F&& cond, std::chrono::milliseconds limit = std::chrono::seconds(20),
                std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(step);
  }
  return cond();
}

}  // namespace kestrune::testing
