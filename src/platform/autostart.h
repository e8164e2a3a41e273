// Starting the program at login: the system's own record of it, not the
// configuration file (Linux: an XDG autostart entry; Windows: the user's
// Run key).
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"

namespace kestrune::platform::autostart {

// Whether the program starts at login.
Result<bool> Enabled();

// Starts this program (the running executable) at login, in the current
// working directory where the system allows it, or stops doing so.
Status Set(bool on);

// A start at login on Windows runs in the system folder, where config.yaml
// and the recordings do not belong: there this changes to the folder the
// start was set up from (the settings form's working directory, or the
// installer's data folder %LOCALAPPDATA%\Kestrune). Elsewhere, and for any
// other working directory, it does nothing. The entry on Linux names its
// folder itself.
void EnterStartDirectory();

// Where the record lives, for messages and tests: the entry's path on Linux,
// the key and value name on Windows.
std::string Where();

// The entry's command for an executable path: the path as one argument,
// quoted when it holds a blank or a character the launcher would take
// apart. (Windows: always quoted.)
std::string Command(std::string_view exe);

}  // namespace kestrune::platform::autostart
