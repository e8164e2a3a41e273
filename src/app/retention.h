// The daily retention task: a clean-up right away, then every 24 hours.
#pragma once

namespace kestrune::app {

// Starts the task on a thread of its own that lives as long as the process.
void StartRetentionTask();

}  // namespace kestrune::app
