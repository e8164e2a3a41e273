// The one-instance guard.
#pragma once

namespace kestrune::platform {

// True when this process may run: the first instance of the logon session,
// or a guard that cannot be set up. The guard lives until the process ends.
bool AcquireSingleInstance();

}  // namespace kestrune::platform
