#include "app/retention.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db/retention.h"
#include "eventlog/eventlog.h"
#include "state/state.h"

namespace kestrune::app {

std::chrono::seconds RetentionPass() {
  // Read afresh each pass so that a changed setting counts from the next one.
  int64_t days = state::Config().RetentionDays;
  if (days <= 0) return kRetentionPeriod;
  auto deleted = db::Cleanup(int(std::min<int64_t>(days, INT_MAX)));
  if (deleted) return kRetentionPeriod;
  eventlog::Add("Retention-Cleanup: {}", deleted.error());
  // A full disk is when old shots must go most: not a day later.
  return kRetentionRetry;
}

std::jthread StartRetentionTask() {
  return std::jthread([](std::stop_token stop) {
    std::mutex mu;
    std::condition_variable_any stopped;
    while (!stop.stop_requested()) {
      const auto wait = RetentionPass();
      std::unique_lock lk(mu);
      // Woken early only by the stop request.
      stopped.wait_for(lk, stop, wait, [] { return false; });
    }
  });
}

}  // namespace kestrune::app
