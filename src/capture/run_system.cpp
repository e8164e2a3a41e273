// Run with the platform backend of this build.
#include "capture/capture.h"
#include "capture/receivers.h"

namespace kestrune::capture {

Status Run(Chan<Signal>& pauseCh, Chan<Signal>& quitCh, Chan<config::Config>& configCh, StatusFn status,
           config::Config cfg, Listeners listeners) {
  // Also covers a screen that cannot be opened: the loop never runs then.
  const ReceiversGuard receivers(pauseCh, configCh);
  auto screen = platform::NewScreen();
  if (!screen) return failWrap("bildschirm", screen.error());
  auto desktop = platform::NewDesktop();
  SystemClock clock;
  SystemTicker ticker;
  return Run(pauseCh, quitCh, configCh, std::move(status), std::move(cfg), Deps{**screen, *desktop, clock, ticker, nullptr, platform::OwnProcessName(), std::move(listeners)});
}

}  // namespace kestrune::capture
