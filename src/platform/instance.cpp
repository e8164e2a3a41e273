// The handler of open requests, shared by the backends.
#include <mutex>
#include <utility>

#include "platform/instance.h"

namespace kestrune::platform {

namespace {
std::mutex mu;
std::function<void()> onOpen;
}  // namespace

void OnOpenRequest(std::function<void()> handler) {
  std::lock_guard lk(mu);
  onOpen = std::move(handler);
}

void OpenRequested() {
  std::function<void()> f;
  {
    std::lock_guard lk(mu);
    f = onOpen;
  }
  if (f) f();
}

}  // namespace kestrune::platform
