// A scripted desktop: the foreground window and the idle time are whatever
// the script last set.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/desktop.h"

namespace kestrune::platform::fake {

class FakeDesktop : public Desktop {
 public:
  WindowInfo ActiveWindowInfo() override;
  uint32_t IdleMs() override;
  std::string AccessibleTitle(const WindowInfo& w) override;

  void SetWindow(std::string title, std::string process, bool own = false);
  void SetIdleMs(uint32_t ms);
  // What AccessibleTitle answers for the window in front.
  void SetAccessibleTitle(std::string name);
  int WindowInfoCalls();
  int AccessibleTitleCalls();

 private:
  std::mutex mu_;
  WindowInfo window_;
  uint32_t idleMs_ = 0;
  int windowCalls_ = 0;
  std::string accessible_;
  int accessibleCalls_ = 0;
};

}  // namespace kestrune::platform::fake
