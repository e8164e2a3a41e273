// On the virtual desktop with Debian's Chromium: an incognito window and a
// normal one carry the same title, and only the accessible name of the
// incognito one marks it; the exclusion keeps that one out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "capture/exclude.h"
#include "config/config.h"
#include "platform/desktop.h"
#include "support/poll.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kestrune::capture {
namespace {

using namespace std::chrono;
using kestrune::testing::eventually;
using kestrune::testing::sh;

std::vector<std::string> chromiumWindows() {
  std::vector<std::string> ids;
  std::istringstream in(sh("xdotool search --onlyvisible --name ' - Chromium$'").value_or(""));
  for (std::string id; std::getline(in, id);) ids.push_back(id);
  return ids;
}

TEST(PrivateOnTheDesktop, ChromiumIncognitoWindowsAreKnownByTheirAccessibleName) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X display for this test";
  if (!sh("command -v chromium")) GTEST_SKIP() << "chromium is not installed";
  const TempDir profile;
  const std::string chromium = "chromium --no-sandbox --no-first-run --disable-background-networking "
                               "--disable-component-update --disable-sync --user-data-dir=" + profile.str();
  const std::string pid = sh(chromium + " about:blank >/dev/null 2>&1 & echo $!").value_or("");
  ASSERT_FALSE(pid.empty());
  struct Stop {
    std::string pid;
    ~Stop() { sh("kill " + pid); }
  } stop{pid.substr(0, pid.find('\n'))};
  ASSERT_TRUE(eventually([] { return chromiumWindows().size() == 1; }, 60s)) << "no browser window";
  const std::string normalId = chromiumWindows()[0];
  // An incognito window of the same browser, opened by the running instance.
  sh(chromium + " --incognito about:blank >/dev/null 2>&1");
  ASSERT_TRUE(eventually([] { return chromiumWindows().size() == 2; }, 30s)) << "no incognito window";

  auto desktop = platform::NewDesktop();
  // Back and forth: each time the answer follows the window in front.
  const std::vector<std::string> ids = chromiumWindows();
  for (const std::string& id : {ids[0], ids[1], ids[0], ids[1]}) {
    const bool incognito = id != normalId;
    SCOPED_TRACE(incognito ? "incognito" : "normal");
    sh("xdotool windowactivate --sync " + id);
    platform::WindowInfo w;
    ASSERT_TRUE(eventually([&] {
      w = desktop->ActiveWindowInfo();
      return w.title == "about:blank - Chromium" && w.process == "chromium";
    })) << w.title << " / " << w.process;
    EXPECT_FALSE(IsPrivateWindow(w)) << "the title alone tells nothing: " << w.title;
    ASSERT_TRUE(NeedsAccessibleTitle(w));
    // The browser learns of the activation a moment after the window manager.
    EXPECT_TRUE(eventually([&] {
      w.accessibleTitle = desktop->AccessibleTitle(w);
      return IsPrivateWindow(w) == incognito && w.accessibleTitle.starts_with(w.title);
    }, 10s)) << w.accessibleTitle;
    EXPECT_EQ(Exclusion(config::Default(), w), incognito ? std::optional<std::string>("chromium") : std::nullopt);
  }
}

}  // namespace
}  // namespace kestrune::capture
