// The foreground window's title and process, and the idle time, on the
// virtual desktop with openbox as window manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop.h"
#include "platform/x11/xlib.h"
#include "support/temp_dir.h"
#include "x11_testwin.h"

namespace kestrune::platform {
namespace {

namespace fs = std::filesystem;
using testing::TestWindow;

std::string ownExeName() { return fs::read_symlink("/proc/self/exe").filename().string(); }

// A managed window with the given title properties, activated by the window
// manager; returns what ActiveWindowInfo then reports.
WindowInfo infoWhileActive(Desktop& d, const std::function<void(TestWindow&)>& setUp) {
  TestWindow w(300, 200, 200, 100, 0x808080, false);
  w.setPid(getpid());
  setUp(w);
  w.show();
  EXPECT_TRUE(w.activate());
  return d.ActiveWindowInfo();
}

TEST(X11Desktop, ActiveWindowTitleFromEitherPropertyAndItsProcess) {
  KESTRUNE_NEED_DISPLAY();
  InitThreads();
  auto d = NewDesktop();
  const std::string umlauts = "Pr\xC3\xBC" "fung \xC3\xA4\xC3\xB6\xC3\x9F \xE2\x80\x93 Kestrune";
  const std::string ae600 = [] {
    std::string s;
    for (int i = 0; i < 600; ++i) s += "\xC3\xA4";
    return s;
  }();
  struct Case {
    const char* name;
    std::function<void(TestWindow&)> setUp;
    std::string title;
  };
  const Case cases[] = {
      {"_NET_WM_NAME wins over WM_NAME",
       [&](TestWindow& w) {
         w.setUtf8Name(umlauts);
         w.setLatin1Name("alt");
       },
       umlauts},
      // As xterm sets it: only WM_NAME, Latin-1.
      {"Latin-1 WM_NAME", [](TestWindow& w) { w.setLatin1Name("Gr\xFC\xDF" "e aus K\xF6ln"); },
       "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln"},
      {"COMPOUND_TEXT WM_NAME", [](TestWindow& w) { w.setCompoundName("K\xC3\xB6ln \xE2\x82\xAC"); },
       "K\xC3\xB6ln \xE2\x82\xAC"},
      // Whole, so that an excluded word at its end is seen; the store cuts it.
      {"600 characters arrive whole", [&](TestWindow& w) { w.setUtf8Name(ae600); }, ae600},
      {"no title", [](TestWindow&) {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowInfo info = infoWhileActive(*d, c.setUp);
    EXPECT_EQ(info.title, c.title);
    EXPECT_EQ(info.process, ownExeName());
    EXPECT_TRUE(info.own) << "a window of this process";
  }
}

TEST(X11Desktop, ProcessNameIsEmptyWhenThePidCannotBeTrusted) {
  KESTRUNE_NEED_DISPLAY();
  auto d = NewDesktop();
  struct Case {
    const char* name;
    std::function<void(TestWindow&)> setUp;
  };
  const Case cases[] = {
      {"no such process", [](TestWindow& w) { w.setPid(0x3FFFFFFF); }},
      {"a negative pid", [](TestWindow& w) { w.setPid(-5); }},
      {"a window of another machine", [](TestWindow& w) { w.setClientMachine("elsewhere.example"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowInfo info = infoWhileActive(*d, [&](TestWindow& w) {
      w.setUtf8Name("Fenster");
      c.setUp(w);
    });
    EXPECT_EQ(info.title, "Fenster");
    EXPECT_EQ(info.process, "");
    EXPECT_FALSE(info.own);
  }
}

TEST(X11ProcessName, WineLoadersAreNamedAfterTheWindowsProgram) {
  // Loader stand-ins: a shell copied under a loader's name that sets its
  // command name and argv[0] as Wine does for the program it runs.
  const TempDir tmp;
  const fs::path& dir = tmp.path();
  struct Case {
    const char* loader;
    std::string argv0;  // empty: the loader's own path
    std::string want;
  };
  const Case cases[] = {
      {"wine64-preloader", "C:\\Program Files\\Long Name\\a_rather_long_program_name.exe",
       "a_rather_long_program_name.exe"},
      {"wine", "notepad.exe", "notepad.exe"},
      // No program in argv[0]: the command name.
      {"wine64", "", "notepad.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loader);
    const fs::path exe = dir / c.loader;
    fs::copy_file("/bin/bash", exe, fs::copy_options::overwrite_existing);
    const fs::path ready = dir / "ready";
    fs::remove(ready);
    const std::string script =
        fmt::format("printf notepad.exe > /proc/$$/comm; echo $$ > {}; read x", ready.string());
    const std::string argv0 = c.argv0.empty() ? exe.string() : c.argv0;
    FILE* child = popen(fmt::format("exec bash -c 'exec -a \"$0\" {} -c \"$1\"' '{}' '{}'", exe.string(), argv0,
                                    script).c_str(), "w");
    ASSERT_TRUE(child);
    pid_t pid = 0;
    ASSERT_TRUE(testing::eventually([&] {
      std::ifstream in(ready);
      return static_cast<bool>(in >> pid);
    }));
    EXPECT_EQ(x11::processName(pid), c.want);
    pclose(child);  // closing its stdin ends it
  }
  EXPECT_EQ(x11::processName(getpid()), ownExeName());
}

TEST(X11Desktop, IdleTimeGrowsAndInputResetsIt) {
  KESTRUNE_NEED_DISPLAY();
  auto d = NewDesktop();
  ASSERT_EQ(testing::sh("xdotool mousemove 100 100"), 0);
  const uint32_t first = d->IdleMs();
  ASSERT_TRUE(testing::eventually([&] { return d->IdleMs() >= first + 300; }));
  const uint32_t later = d->IdleMs();
  ASSERT_EQ(testing::sh("xdotool mousemove 110 120"), 0);
  EXPECT_LT(d->IdleMs(), later);
}

}  // namespace
}  // namespace kestrune::platform
