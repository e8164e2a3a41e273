#include "app/retention.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "db/retention.h"
#include "eventlog/eventlog.h"
#include "state/state.h"

namespace kestrune::app {

namespace {

void retentionPass() {
  // Read afresh each pass so that a changed setting counts from the next one.
  int64_t days = state::Config().RetentionDays;
  if (days <= 0) return;
  auto deleted = db::Cleanup(int(std::min<int64_t>(days, INT_MAX)));
  if (!deleted) eventlog::Add("Retention-Cleanup: {}", deleted.error());
}

}  // namespace

void StartRetentionTask() {
  std::thread([] {
    for (;;) {
      retentionPass();
      std::this_thread::sleep_for(std::chrono::hours(24));
    }
  }).detach();
}

}  // namespace kestrune::app
