// The few file-system operations whose system calls differ between systems:
// the free space of a volume and a rename that never replaces.
#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"

namespace kestrune {

struct VolumeSpace {
  int64_t free = 0;   // bytes an ordinary user may still write
  int64_t total = 0;  // bytes of the whole volume
};

// The space of the volume that holds path (a directory or a file).
Result<VolumeSpace> SpaceOf(const std::string& path);

// Gives a finished file its final name. Fails with kind AlreadyExists when
// that name is taken, instead of replacing what is there.
Status RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace kestrune
