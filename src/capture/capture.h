// The capture loop: at every tick, grab the selected displays, drop the tick
// when nothing visibly changed, otherwise encode and store the image.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "capture/clock.h"
#include "common/chan.h"
#include "common/file.h"
#include "common/error.h"
#include "config/config.h"
#include "platform/desktop.h"
#include "platform/screen.h"

namespace kestrune::capture {

// Called on the loop's thread with the number of rows stored by this run and
// the paused flag.
using StatusFn = std::function<void(int64_t stored, bool paused)>;

// The free space of the volume that holds a directory.
class Volume {
 public:
  virtual ~Volume() = default;
  virtual Result<file::VolumeSpace> Space(const std::string& dir) = 0;
};

// Told on the loop's thread, so that work on stored shots happens elsewhere:
// a row was stored (its id and the display it shows, kAllDisplays for a
// stitched image), the settings changed, and why recording waits changed
// (state::CurrentHold; the status report follows).
inline constexpr int kAllDisplays = -1;
struct Listeners {
  std::function<void(int64_t id, int display)> stored;
  std::function<void(const config::Config&)> configured;
  std::function<void()> held;
};

// What the loop needs from the outside world; all of it outlives Run.
struct Deps {
  platform::Screen& screen;
  platform::Desktop& desktop;
  Clock& clock;
  Ticker& ticker;
  Volume* volume = nullptr;  // the real volumes when not given
  // This program's process name: its own windows in front are not offered
  // for exclusion (state::LastForeground).
  std::string self = {};
  Listeners listeners = {};
};

// Below this much free space on the output directory's volume (or 2 % of
// the volume, when that is less) the loop stores nothing: a full disk would
// also keep retention from deleting, and SQLite needs room to work.
inline constexpr int64_t kLowSpaceBytes = int64_t{500} << 20;
inline constexpr int64_t kLowSpacePercent = 2;
bool LowOnSpace(const file::VolumeSpace& v);

inline constexpr std::chrono::milliseconds kGrabRetryDelay{300};

inline constexpr int64_t kBytesPerGB = int64_t{1} << 30;
// The storage limit of the configuration in bytes; 0 for none.
int64_t StorageLimitBytes(const config::Config& c);

// Runs until a signal on quitCh. Fails only at its start: when no session
// can be opened or a configured display does not exist. While it runs, sends
// on pauseCh and configCh are delivered; once it has returned they are
// dropped instead of waiting for a receiver that is gone.
Status Run(Chan<bool>& pauseCh, Chan<Signal>& quitCh, Chan<config::Config>& configCh, StatusFn status,
           config::Config cfg, const Deps& deps);

// The same with the real screen, desktop, clock and ticker.
Status Run(Chan<bool>& pauseCh, Chan<Signal>& quitCh, Chan<config::Config>& configCh, StatusFn status,
           config::Config cfg, Listeners listeners = {});

}  // namespace kestrune::capture
