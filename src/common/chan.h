// Single-slot channels: a thread-safe queue with room for exactly one item,
// and a wait on several channels plus a deadline.
//
// Each channel has one receiver. waitAny() only reports that an item is
// there; the receiver then takes it with tryRecv(). post() queues beyond the
// slot for senders that must never wait (a window's thread while the
// receiver is busy).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace kestrune {

// The item of a channel that carries no value.
struct Signal {
  bool operator==(const Signal&) const = default;
};

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

namespace detail {
struct Waiter {
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  void wake() {
    {
      std::lock_guard lk(m);
      woken = true;
    }
    cv.notify_all();
  }
};
}  // namespace detail

class ChanBase {
 public:
  ChanBase() = default;
  ChanBase(const ChanBase&) = delete;
  ChanBase& operator=(const ChanBase&) = delete;

  bool ready() const {
    std::lock_guard lk(mu_);
    return full_;
  }

  // The receiver has stopped for good: pending and later sends return at once
  // and drop their item, so no caller waits forever on a dead receiver.
  void receiverGone() {
    {
      std::lock_guard lk(mu_);
      receiverGone_ = true;
    }
    cv_.notify_all();
  }
  // A receiver runs again: sends wait for room as before.
  void receiverBack() {
    std::lock_guard lk(mu_);
    receiverGone_ = false;
  }

 protected:
  friend int waitAny(std::span<ChanBase* const> chans, Deadline deadline);

  // Called with mu_ held after the slot was filled; the waiters are woken by
  // the caller after it released mu_.
  std::vector<std::shared_ptr<detail::Waiter>> takeWaitersLocked() { return waiters_; }
  static void wakeAll(const std::vector<std::shared_ptr<detail::Waiter>>& ws) {
    for (const auto& w : ws) w->wake();
  }

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool full_ = false;
  bool receiverGone_ = false;
  std::vector<std::shared_ptr<detail::Waiter>> waiters_;
};

template <class T>
class Chan : public ChanBase {
 public:
  // Puts the item into the slot, waiting while it is occupied. Returns false,
  // dropping the item, when the receiver has gone.
  bool send(T v) {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return !full_ || receiverGone_; });
    if (receiverGone_) return false;
    fill(lk, std::move(v));
    return true;
  }

  // Puts the item into the slot if it is free; drops it otherwise.
  bool trySend(T v) {
    std::unique_lock lk(mu_);
    if (full_ || receiverGone_) return false;
    fill(lk, std::move(v));
    return true;
  }

  // Queues the item behind any waiting ones and returns at once; the
  // receiver takes them in the order posted. Returns false, dropping the
  // item, when the receiver has gone.
  bool post(T v) {
    std::unique_lock lk(mu_);
    if (receiverGone_) return false;
    fill(lk, std::move(v));
    return true;
  }

  std::optional<T> tryRecv() { return recvUntil(Deadline::min()); }

  // Waits for an item until the deadline; nullopt when it passed.
  std::optional<T> recvUntil(Deadline deadline) {
    std::optional<T> out;
    {
      std::unique_lock lk(mu_);
      // A deadline already past never reaches the condition variable: with
      // mingw's threads, wait_until(Deadline::min()) does not return.
      if (!full_ && deadline <= std::chrono::steady_clock::now()) return std::nullopt;
      if (!cv_.wait_until(lk, deadline, [&] { return full_; })) return std::nullopt;
      out = std::move(items_.front());
      items_.pop_front();
      full_ = !items_.empty();
    }
    cv_.notify_all();  // a waiting sender has room now
    return out;
  }

  T recv() { return *recvUntil(kNoDeadline); }

 private:
  // Fills the slot (or queues behind it), then wakes the receiver and any
  // waitAny outside mu_.
  void fill(std::unique_lock<std::mutex>& lk, T v) {
    items_.push_back(std::move(v));
    full_ = true;
    const auto ws = takeWaitersLocked();
    lk.unlock();
    cv_.notify_all();
    wakeAll(ws);
  }

  std::deque<T> items_;  // at most one unless posted
};

// Waits until one of the channels holds an item or the deadline passes.
// Returns the index of the first ready channel in the order given (so callers
// list them by priority), or -1 when the deadline passed with none ready.
int waitAny(std::span<ChanBase* const> chans, Deadline deadline = kNoDeadline);
inline int waitAny(std::initializer_list<ChanBase*> chans, Deadline deadline = kNoDeadline) {
  return waitAny(std::span<ChanBase* const>(chans.begin(), chans.size()), deadline);
}

}  // namespace kestrune
