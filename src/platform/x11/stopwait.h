// A blocking wait on one descriptor that a stop request ends at once: the
// stop callback writes an eventfd that the wait polls beside the descriptor.
#pragma once

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stop_token>
#include <utility>

namespace kestrune::platform::x11 {

class StopWait {
 public:
  explicit StopWait(std::stop_token stop)
      : stop_(stop), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), cb_(std::move(stop), Wake{wake_.fd}) {}
  StopWait(const StopWait&) = delete;
  StopWait& operator=(const StopWait&) = delete;

  // True once fd can be read; false when a stop was requested (or polling
  // failed for good).
  bool readable(int fd) {
    for (;;) {
      if (stop_.stop_requested()) return false;
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_.fd, POLLIN, 0}};
      // Without an eventfd a stop is seen within the timeout.
      const int n = poll(fds, wake_.fd >= 0 ? 2 : 1, wake_.fd >= 0 ? -1 : 200);
      if (n < 0 && errno != EINTR) return false;
      if (stop_.stop_requested()) return false;
      if (n > 0 && fds[0].revents != 0) return true;
    }
  }

 private:
  struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
      if (fd >= 0) close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
  };
  struct Wake {
    int fd;
    void operator()() const noexcept {
      const uint64_t one = 1;
      if (fd >= 0) (void)!write(fd, &one, sizeof one);
    }
  };
  std::stop_token stop_;
  Fd wake_;
  std::stop_callback<Wake> cb_;  // last: gone before the descriptor closes
};

}  // namespace kestrune::platform::x11
