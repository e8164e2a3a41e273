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

bool ownPrivateDir(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// In a folder only this user can write to, so that nobody else can put a
// file or a link where the lock goes: the runtime directory where there is
// one, else a private folder of our own in the temporary directory (as the
// tray's icons), else the home directory. Empty when there is none.
std::string lockPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/kestrune.lock";
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kestrune-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) == 0 || ownPrivateDir(dir)) return dir + "/kestrune.lock";
  // Taken by somebody else: not ours to use.
  const char* home = std::getenv("HOME");
  struct stat st {};
  if (home && home[0] == '/' && lstat(home, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 022) == 0) {
    return std::string(home) + "/.kestrune.lock";
  }
  return "";
}

// The user's own regular file, never through a link.
bool usable(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid();
}

int openLock(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && usable(fd)) return fd;
    if (fd >= 0) close(fd);
    // A link or a stranger's file in a folder of our own: not a lock; put a
    // real one in its place.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  }
  return -1;
}

}  // namespace

bool AcquireSingleInstance() {
  if (lockFd >= 0) return true;
  const std::string path = lockPath();
  if (path.empty()) return true;  // no safe place: run unguarded
  const int fd = openLock(path);
  if (fd < 0) return true;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    return err != EWOULDBLOCK;
  }
  lockFd = fd;
  return true;
}

}  // namespace kestrune::platform
