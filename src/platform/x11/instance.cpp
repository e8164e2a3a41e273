// One instance per user: an exclusive flock on a lock file. The kernel drops
// the lock when the process ends in any way, so a crash never blocks a start.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/instance.h"

namespace kestrune::platform {

namespace {

int lockFd = -1;  // held open for the life of the process

std::string lockPath() {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir && dir[0] == '/') return std::string(dir) + "/kestrune.lock";
  return "/tmp/kestrune-" + std::to_string(getuid()) + ".lock";
}

}  // namespace

bool AcquireSingleInstance() {
  if (lockFd >= 0) return true;
  // Never through a symlink, and only a file of our own: in /tmp anybody
  // could have put one there first.
  const int fd = open(lockPath().c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    return true;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    return err != EWOULDBLOCK;
  }
  lockFd = fd;
  return true;
}

}  // namespace kestrune::platform
