// One instance per user: an exclusive flock on a lock file. The kernel drops
// the lock when the process ends in any way, so a crash never blocks a start.
// Beside the lock, the holder listens on a Unix socket; a later start
// connects and sends one byte to ask it to open its window.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/instance.h"
#include "platform/x11/stopwait.h"

namespace kestrune::platform {

namespace {

int lockFd = -1;  // held open for the life of the process
std::mutex serverMu;
std::jthread server;  // answers later starts until StopServingOpenRequests

bool ownPrivateDir(const std::string& dir) {
  struct stat st {};
  return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// The lock's folder and the stem of its files, in a folder only this user
// can write to, so that nobody else can put a file or a link where the lock
// or the socket goes: the runtime directory where there is one, else a
// private folder of our own in the temporary directory (as the tray's
// icons), else the home directory. Empty when there is none.
std::string stem() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/kestrune";
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kestrune-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) == 0 || ownPrivateDir(dir)) return dir + "/kestrune";
  // Taken by somebody else: not ours to use.
  const char* home = std::getenv("HOME");
  struct stat st {};
  if (home && home[0] == '/' && lstat(home, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
      (st.st_mode & 022) == 0) {
    return std::string(home) + "/.kestrune";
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

std::string lockPath() {
  const std::string s = stem();
  return s.empty() ? s : s + ".lock";
}
std::string socketPath() { return stem() + ".sock"; }

bool fillAddress(sockaddr_un& addr) {
  const std::string path = socketPath();
  if (path == ".sock") return false;
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Only a process of the same user may ask.
bool sameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

void serve(std::stop_token stop, int listenFd) {
  x11::StopWait wait(std::move(stop));
  while (wait.readable(listenFd)) {
    const int c = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      break;
    }
    char byte = 0;
    const bool asked = sameUser(c) && read(c, &byte, 1) == 1;
    close(c);
    if (asked) OpenRequested();
  }
  close(listenFd);
}

// The lock is ours, so a socket file left by an earlier run is stale. Not
// blocking: a request that went away between the wake-up and accept must not
// hold the server in accept past a stop.
void listenForLaterStarts() {
  sockaddr_un addr;
  if (!fillAddress(addr)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  unlink(addr.sun_path);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    close(fd);
    return;
  }
  chmod(addr.sun_path, 0600);
  std::lock_guard lk(serverMu);
  server = std::jthread(serve, fd);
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
  listenForLaterStarts();
  return true;
}

void StopServingOpenRequests() {
  std::jthread ended;
  {
    std::lock_guard lk(serverMu);
    ended = std::move(server);
  }
}

void AskRunningInstanceToOpen() {
  sockaddr_un addr;
  if (!fillAddress(addr)) return;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // A listening socket answers at once; a stale file refuses at once.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
    const char byte = 'o';
    (void)!write(fd, &byte, 1);
  }
  close(fd);
}

}  // namespace kestrune::platform
