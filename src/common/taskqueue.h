// A queue of closures for one thread: other threads hand it work with post(),
// the thread runs it in posting order inside run(), and close() or the
// thread's stop token ends run() after the closure in progress.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <utility>

namespace kestrune {

class TaskQueue {
 public:
  TaskQueue() = default;
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Queues f; false (and f dropped) once the queue is closed.
  bool post(std::function<void()> f) {
    {
      std::lock_guard lk(mu_);
      if (closed_) return false;
      queue_.push_back(std::move(f));
    }
    cv_.notify_one();
    return true;
  }

  // Runs the queued closures one at a time until close() or a stop request;
  // closures still waiting then are dropped.
  void run(std::stop_token stop = {}) {
    for (;;) {
      std::function<void()> f;
      {
        std::unique_lock lk(mu_);
        cv_.wait(lk, stop, [&] { return closed_ || !queue_.empty(); });
        if (closed_ || stop.stop_requested()) {
          closed_ = true;
          queue_.clear();
          return;
        }
        f = std::move(queue_.front());
        queue_.pop_front();
      }
      f();
    }
  }

  // No more work: run() returns once the closure in progress has ended.
  void close() {
    {
      std::lock_guard lk(mu_);
      closed_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable_any cv_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
};

}  // namespace kestrune
