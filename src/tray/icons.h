// The two tray icons, drawn at build time by assets/icongen.cpp.
#pragma once

#include "platform/tray.h"

namespace kestrune::traymenu {

using IconData = platform::tray::Icon;

extern const IconData kRecordingIcon;
extern const IconData kPausedIcon;

}  // namespace kestrune::traymenu
