#include "platform/fake/desktop.h"

namespace kestrune::platform::fake {

WindowInfo FakeDesktop::ActiveWindowInfo() {
  std::lock_guard lk(mu_);
  ++windowCalls_;
  return window_;
}

uint32_t FakeDesktop::IdleMs() {
  std::lock_guard lk(mu_);
  return idleMs_;
}

void FakeDesktop::SetWindow(std::string title, std::string process, bool own) {
  std::lock_guard lk(mu_);
  window_ = WindowInfo{std::move(title), std::move(process), own};
}

std::string FakeDesktop::AccessibleTitle(const WindowInfo&) {
  std::lock_guard lk(mu_);
  ++accessibleCalls_;
  return accessible_;
}

void FakeDesktop::SetAccessibleTitle(std::string name) {
  std::lock_guard lk(mu_);
  accessible_ = std::move(name);
}

int FakeDesktop::AccessibleTitleCalls() {
  std::lock_guard lk(mu_);
  return accessibleCalls_;
}

void FakeDesktop::SetIdleMs(uint32_t ms) {
  std::lock_guard lk(mu_);
  idleMs_ = ms;
}

int FakeDesktop::WindowInfoCalls() {
  std::lock_guard lk(mu_);
  return windowCalls_;
}

}  // namespace kestrune::platform::fake
