/*
 * Reports volume space and performs no-replace renames on POSIX. SpaceOf multiplies block counts
 * by the fragment size, and free counts only blocks open to ordinary users. RenameNoReplace tries
 * the kernel's no-replace flag first, then falls back to link plus unlink.
 */
#include <fcntl.h>
#include <stdio.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "common/disk.h"

namespace kestrune {

Result<VolumeSpace> SpaceOf(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return failErrno("statvfs " + path, errno);
  const auto unit = static_cast<int64_t>(st.f_frsize != 0 ? st.f_frsize : st.f_bsize);
  return VolumeSpace{static_cast<int64_t>(st.f_bavail) * unit, static_cast<int64_t>(st.f_blocks) * unit};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // EINVAL or ENOSYS mean the flag or the call is unsupported; any other errno, EEXIST included,
  // is returned as is.
  if (errno != EINVAL && errno != ENOSYS) return failErrno("rename " + from + " " + to, errno);
  // A file system without the flag: a second link fails on a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) return failErrno("link " + from + " " + to, errno);
  ::unlink(from.c_str());
  return {};
}

}  // namespace kestrune
