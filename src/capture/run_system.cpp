// Run with the platform backend of this build.
#include "capture/capture.h"

namespace kestrune::capture {

Status Run(Chan<Signal>& pauseCh, Chan<Signal>& quitCh, Chan<config::Config>& configCh, StatusFn status,
           config::Config cfg) {
  auto screen = platform::NewScreen();
  if (!screen) {
    pauseCh.receiverGone();
    configCh.receiverGone();
    return failWrap("bildschirm", screen.error());
  }
  auto desktop = platform::NewDesktop();
  SystemClock clock;
  SystemTicker ticker;
  return Run(pauseCh, quitCh, configCh, std::move(status), std::move(cfg),
             Deps{**screen, *desktop, clock, ticker});
}

}  // namespace kestrune::capture
