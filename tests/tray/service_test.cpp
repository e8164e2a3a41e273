// The tray service on a real X display with an XEmbed tray host (trayer):
// the icon shows and changes, the menu opens on a click, clicks reach the
// items, and quitting removes the icon and runs the exit callback once.
#include "platform/tray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <future>

#include "support/xdesk.h"
#include "tray/icons.h"

namespace kestrune {
namespace {

namespace service = platform::tray;
using namespace kestrune::testing;

std::string readText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string shotPath(const char* name) {
  const char* dir = std::getenv("KESTRUNE_BINARY_DIR");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

// Opens the menu with the given mouse button and picks the entry that
// `downs` presses of the Down key reach (the disabled status line is skipped).
bool pick(const Box& icon, int button, int downs, service::Item* want) {
  std::string x = std::to_string(icon.x + icon.w / 2), y = std::to_string(icon.y + icon.h / 2);
  for (int attempt = 0; attempt < 5; ++attempt) {
    sh("xdotool mousemove " + x + " " + y + " click " + std::to_string(button));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string keys;
    for (int i = 0; i < downs; ++i) keys += " Down";
    sh("xdotool key" + keys + " Return");
    if (want->Clicked().recvUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2))) return true;
    sh("xdotool key Escape");
  }
  return false;
}

TEST(TrayService, IconMenuClicksAndQuit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display with a tray host (run through ctest)";
  if (!sh("xdotool search --classname trayer")) GTEST_SKIP() << "needs an XEmbed tray host (trayer) on the display";

  std::atomic<int> exits{0};
  std::atomic<bool> driven{false};
  std::atomic<int> exitsAfterQuit{-1};
  std::promise<void> driveDone;
  auto drive = [&] {
    service::SetIcon(traymenu::kRecordingIcon);
    service::SetTooltip("Kestrune");
    service::Item* status = service::AddMenuItem("Startet...", "");
    status->SetDisabled(true);
    service::AddSeparator();
    service::Item* one = service::AddMenuItem("Eins", "");
    service::Item* two = service::AddMenuItem("Zwei", "");
    service::AddSeparator();
    service::AddMenuItem("Beenden", "");

    std::optional<Box> icon;
    EXPECT_TRUE(eventually([&] {
      icon = trayBox();
      return icon && icon->w >= 16 && countNear(grabRgb(*icon), kRed) > 10;
    })) << "the recording icon never showed in the tray";
    if (!icon) {
      service::Quit();
      return driveDone.set_value();
    }
    grabRgb({0, 0, icon->x + icon->w + 40, icon->y + icon->h + 40}, shotPath("tray_service_recording.png"));

    // Changed from this thread, not the service's.
    service::SetIcon(traymenu::kPausedIcon);
    EXPECT_TRUE(eventually([&] {
      auto px = grabRgb(*icon);
      return countNear(px, kAmber) > 10 && countNear(px, kRed) == 0;
    })) << "the paused icon never replaced the recording icon";
    EXPECT_EQ(service::IconName(), "kestrune-paused");

    EXPECT_TRUE(pick(*icon, 1, 1, one)) << "left click, first entry";
    EXPECT_TRUE(pick(*icon, 3, 2, two)) << "right click, second entry";
    EXPECT_FALSE(one->Clicked().ready());

    status->SetTitle("3 Screenshots aufgenommen");
    EXPECT_EQ(status->Title(), "3 Screenshots aufgenommen");
    EXPECT_TRUE(status->Disabled());

    // The notice goes to the desktop's notification service on the session
    // bus; a monitor sees the call whether or not a service answers it.
    const std::string calls = shotPath("tray_service_notify.txt");
    std::optional<std::string> pid;
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
      pid = sh("dbus-monitor --session \"type='method_call',interface='org.freedesktop.Notifications'\" > " + calls +
               " 2>&1 < /dev/null & echo $!");
      EXPECT_TRUE(pid) << "dbus-monitor did not start";
    }
    if (pid) {
      EXPECT_TRUE(eventually([&] { return !readText(calls).empty(); })) << "the monitor never started";
    }
    service::Notify("ZIP-Export fertig", "Archiv gespeichert: /home/a/Bilder/export_2026-01-01_10-00-00.zip");
    if (pid) {
      EXPECT_TRUE(eventually([&] {
        const std::string seen = readText(calls);
        return seen.find("member=Notify") != std::string::npos && seen.find("ZIP-Export fertig") != std::string::npos &&
               seen.find("Archiv gespeichert: /home/a/Bilder/export_2026-01-01_10-00-00.zip") != std::string::npos;
      })) << readText(calls);
      sh("kill " + *pid);
    }
    EXPECT_EQ(service::LastNotice(),
              "ZIP-Export fertig: Archiv gespeichert: /home/a/Bilder/export_2026-01-01_10-00-00.zip");

    driven = true;
    service::Quit();
    exitsAfterQuit = exits.load();
    driveDone.set_value();
  };

  auto ran = service::Run({.onReady = drive, .onExit = [&] { ++exits; }, .onQuitRequest = {}, .onDisplayLost = {},
                            .onFault = {}});
  ASSERT_TRUE(ran) << ran.error().text();
  driveDone.get_future().wait();
  EXPECT_TRUE(driven.load());
  EXPECT_EQ(exitsAfterQuit.load(), 1) << "Quit returns after the exit callback";
  EXPECT_TRUE(eventually([&] {
    auto box = trayBox();
    return !box || countNear(grabRgb(*box), kAmber) == 0;
  })) << "the icon stayed after quitting";
  service::Quit();  // a second quit changes nothing
  EXPECT_EQ(exits.load(), 1);
}

}  // namespace
}  // namespace kestrune
