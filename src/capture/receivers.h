// The capture loop as the receiver of the pause and configuration channels.
#pragma once

#include "capture/clock.h"
#include "common/chan.h"
#include "config/config.h"

namespace kestrune::capture {

// While it lives, sends on the two channels wait for the loop as usual; when
// it goes (the loop quit, failed at its start, or never started because the
// screen could not be opened) they are dropped instead of waiting for a
// receiver that is gone, and the ticker, when given, stops.
class ReceiversGuard {
 public:
  ReceiversGuard(Chan<bool>& pause, Chan<config::Config>& config, Ticker* ticker = nullptr)
      : pause_(pause), config_(config), ticker_(ticker) {
    pause_.receiverBack();
    config_.receiverBack();
  }
  ~ReceiversGuard() {
    if (ticker_ != nullptr) ticker_->Stop();
    pause_.receiverGone();
    config_.receiverGone();
  }
  ReceiversGuard(const ReceiversGuard&) = delete;
  ReceiversGuard& operator=(const ReceiversGuard&) = delete;

 private:
  Chan<bool>& pause_;
  Chan<config::Config>& config_;
  Ticker* ticker_;
};

}  // namespace kestrune::capture
