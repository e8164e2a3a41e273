// Ctrl+Shift+R on the virtual desktop, pressed with xdotool.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/desktop.h"
#include "platform/hotkey.h"
#include "x11_testwin.h"

namespace kestrune::platform {
namespace {

using testing::TestWindow;

// Collects the listener's log lines.
struct Log {
  std::mutex mu;
  std::vector<std::string> lines;
  LogFn fn() {
    return [this](const std::string& s) {
      std::lock_guard lk(mu);
      lines.push_back(s);
    };
  }
  bool has(const std::string& s) {
    return testing::eventually([&] {
      std::lock_guard lk(mu);
      return std::find(lines.begin(), lines.end(), s) != lines.end();
    });
  }
  std::vector<std::string> all() {
    std::lock_guard lk(mu);
    return lines;
  }
};

bool signalled(Chan<Signal>& ch) {
  return ch.recvUntil(std::chrono::steady_clock::now() + std::chrono::seconds(5)).has_value();
}

TEST(X11Hotkey, OneSignalPerPressUnderEveryLockStateAndASecondRegistrationIsRefused) {
  KESTRUNE_NEED_DISPLAY();
  InitThreads();
  Chan<Signal> hotkey, other;
  Log log, otherLog;
  std::jthread listening = StartHotkeyListener(hotkey, log.fn());
  ASSERT_TRUE(log.has("Hotkey Ctrl+Shift+R registriert"));
  std::jthread refused = StartHotkeyListener(other, otherLog.fn());
  ASSERT_TRUE(otherLog.has("Hotkey Ctrl+Shift+R konnte nicht registriert werden"));
  EXPECT_EQ(otherLog.all().size(), 1u);

  // Keys the grab does not take reach the focused window; this one.
  TestWindow w(300, 200, 200, 100, 0x808080, false);
  w.setUtf8Name("Tastatur");
  w.show();
  ASSERT_TRUE(w.activate());

  const std::vector<std::string> lockStates[] = {{}, {"Num_Lock"}, {"Caps_Lock"}, {"Num_Lock", "Caps_Lock"}};
  for (const auto& locks : lockStates) {
    std::string on;
    for (const auto& k : locks) on += " " + k;
    SCOPED_TRACE("locks:" + on);
    if (!on.empty()) {
      ASSERT_EQ(testing::sh("xdotool key" + on), 0);
    }
    w.dropEvents();

    ASSERT_EQ(testing::sh("xdotool key ctrl+shift+r"), 0);
    EXPECT_TRUE(signalled(hotkey));

    // Ctrl+R is not ours: it goes to the focused window. By the time it got
    // there, the release of the hotkey was handled without a second signal.
    ASSERT_EQ(testing::sh("xdotool key ctrl+r"), 0);
    EXPECT_TRUE(w.gotKeyPress(XK_r));
    EXPECT_FALSE(hotkey.tryRecv().has_value());

    if (!on.empty()) {
      ASSERT_EQ(testing::sh("xdotool key" + on), 0);
    }
  }

  // Two presses while nobody takes the signal leave just one.
  ASSERT_EQ(testing::sh("xdotool key ctrl+shift+r ctrl+shift+r"), 0);
  EXPECT_TRUE(signalled(hotkey));
  ASSERT_EQ(testing::sh("xdotool key ctrl+r"), 0);
  EXPECT_TRUE(w.gotKeyPress(XK_r));
  EXPECT_FALSE(hotkey.tryRecv().has_value());

  EXPECT_FALSE(other.tryRecv().has_value());
  EXPECT_EQ(log.all().size(), 1u);
}

}  // namespace
}  // namespace kestrune::platform
