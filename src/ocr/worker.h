// The recognition worker: one thread at the lowest priority that reads the
// text of stored shots, one at a time and never inside a capture tick. New
// shots come first; older shots without text are read newest first while
// the machine is idle and on mains power. The engine ends after a minute
// without work, so its memory goes back to the system.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"

namespace kestrune::ocr {

// The slot of a stitched image (all displays in one).
inline constexpr int kAllDisplays = -1;

struct WorkerOptions {
  std::vector<std::string> languages = {"deu", "eng"};
  std::string dataDir;  // empty: the library's own folder
  std::chrono::milliseconds engineIdle = std::chrono::seconds(60);
  // Older shots are read only when, over this wait, the machine was busy
  // less than idleBusyShare of the time (all cores together).
  std::chrono::milliseconds idleProbe = std::chrono::seconds(2);
  double idleBusyShare = 0.3;
  bool backlog = true;
  // Off only where the machine is never idle and the thread would starve
  // (tests on a shared machine).
  bool idlePriority = true;
};

class Worker {
 public:
  Worker() = default;
  ~Worker() { Stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts, stops or restarts the thread as the configuration says
  // (ocr_enabled, ocr_languages). Called at start and on every change of the
  // settings; a disabled worker holds no thread and no memory.
  void Configure(const config::Config& c);
  // Starts the thread with these options unless it runs.
  void Start(WorkerOptions options);
  // Stops and joins the thread; the engine and the kept images go with it.
  void Stop();
  bool Running();

  // The capture loop's word that a shot was stored: its row and its slot (a
  // display index or kAllDisplays). Returns at once.
  void Notify(int64_t id, int slot);

  // The thread's body, for an owner that runs it on its own std::jthread.
  void Run(std::stop_token stop);

  // Shots read so far (for tests and benchmarks).
  int64_t Recognised() const;

 private:
  struct Pending {
    int64_t id;
    int slot;
  };
  void startLocked(WorkerOptions options);
  void stopLocked();
  std::optional<Pending> takePending();
  bool hasPending();

  std::mutex control_;  // Configure, Start and Stop come from several threads
  WorkerOptions options_;
  mutable std::mutex mu_;
  std::condition_variable_any wake_;
  std::deque<Pending> pending_;
  int64_t recognised_ = 0;
  std::atomic<int64_t> threadId_{0};  // the worker's, while it runs at idle priority
  std::jthread thread_;  // last: joined before the rest goes
};

}  // namespace kestrune::ocr
