#include "common/chan.h"

#include <algorithm>

namespace kestrune {

namespace {
int firstReady(std::span<ChanBase* const> chans) {
  int i = 0;
  for (ChanBase* c : chans) {
    if (c->ready()) return i;
    ++i;
  }
  return -1;
}
}  // namespace

int waitAny(std::span<ChanBase* const> chans, Deadline deadline) {
  auto w = std::make_shared<detail::Waiter>();
  for (;;) {
    // Attach first, then look: a send after the look is sure to wake us.
    for (ChanBase* c : chans) {
      std::lock_guard lk(c->mu_);
      c->waiters_.push_back(w);
    }
    int idx = firstReady(chans);
    bool timedOut = false;
    if (idx < 0) {
      std::unique_lock lk(w->m);
      if (deadline == kNoDeadline) {
        w->cv.wait(lk, [&] { return w->woken; });
      } else if (deadline <= std::chrono::steady_clock::now()) {
        timedOut = true;  // see recvUntil: no past deadline for wait_until
      } else {
        timedOut = !w->cv.wait_until(lk, deadline, [&] { return w->woken; });
      }
      w->woken = false;
    }
    for (ChanBase* c : chans) {
      std::lock_guard lk(c->mu_);
      auto& ws = c->waiters_;
      ws.erase(std::remove(ws.begin(), ws.end(), w), ws.end());
    }
    if (idx >= 0) return idx;
    idx = firstReady(chans);
    if (idx >= 0) return idx;
    if (timedOut) return -1;
  }
}

}  // namespace kestrune
