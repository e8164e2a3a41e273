// The daily retention task: a clean-up right away, then every 24 hours; a
// pass that failed (a full disk, a locked file) is tried again sooner.
#pragma once

#include <chrono>
#include <thread>

namespace kestrune::app {

inline constexpr std::chrono::seconds kRetentionPeriod = std::chrono::hours(24);
inline constexpr std::chrono::seconds kRetentionRetry = std::chrono::minutes(30);

// Starts the task on a thread of its own, owned by the returned thread: a
// stop request ends the wait at once, a running pass first finishes.
std::jthread StartRetentionTask();

// One pass with the current configuration; returns the wait until the next.
std::chrono::seconds RetentionPass();

}  // namespace kestrune::app
