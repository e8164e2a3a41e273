// Start at login through a real XDG autostart entry in a temporary
// configuration folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/autostart.h"
#include "support/temp_dir.h"

namespace kestrune::platform::autostart {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class AutostartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* var : {"XDG_CONFIG_HOME", "HOME"}) {
      const char* v = std::getenv(var);
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("XDG_CONFIG_HOME", (dir_.path() / "xdg").c_str(), 1);
    setenv("HOME", (dir_.path() / "home").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [var, v] : saved_) {
      if (v) setenv(var, v->c_str(), 1); else unsetenv(var);
    }
  }
  fs::path entry() const { return dir_.path() / "xdg" / "autostart" / "kestrune.desktop"; }

  kestrune::testing::TempDir dir_;
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST_F(AutostartTest, OnWritesAnEntryThatStartsThisProgramHereAndOffRemovesIt) {
  EXPECT_EQ(Where(), entry().string());
  ASSERT_TRUE(Enabled());
  EXPECT_FALSE(*Enabled());
  EXPECT_TRUE(Set(false)) << "switching off what is off is no error";

  ASSERT_TRUE(Set(true));
  ASSERT_TRUE(fs::exists(entry()));
  ASSERT_TRUE(Enabled());
  EXPECT_TRUE(*Enabled());
  const std::string text = readFile(entry());
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nExec=" + Command(fs::read_symlink("/proc/self/exe").string()) + "\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\nPath=" + fs::current_path().string() + "\n"), std::string::npos) << text;
  ASSERT_TRUE(Set(true)) << "switching on twice replaces the entry";

  ASSERT_TRUE(Set(false));
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(*Enabled());
}

TEST_F(AutostartTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
  fs::create_directories(entry().parent_path());
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    SCOPED_TRACE(off);
    std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=kestrune\n" << off << "\n";
    ASSERT_TRUE(Enabled());
    EXPECT_FALSE(*Enabled());
  }
}

TEST_F(AutostartTest, WithoutXdgConfigHomeOrWithARelativeOneTheEntryIsInHomeConfig) {
  const std::string home = (dir_.path() / "home" / ".config" / "autostart" / "kestrune.desktop").string();
  for (const char* value : {"", "relative/xdg"}) {
    SCOPED_TRACE(value);
    if (*value) setenv("XDG_CONFIG_HOME", value, 1); else unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(Where(), home);
    ASSERT_TRUE(Set(true));
    EXPECT_TRUE(fs::exists(home));
    ASSERT_TRUE(Set(false));
  }
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsAnError) {
  std::ofstream(dir_.path() / "file") << "x";
  setenv("XDG_CONFIG_HOME", (dir_.path() / "file").c_str(), 1);
  auto st = Set(true);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("autostart"), std::string::npos) << st.error().text();
}

TEST(AutostartCommand, QuotesWhatTheLauncherWouldTakeApart) {
  struct Case {
    const char* exe;
    const char* command;
  };
  const Case cases[] = {
      {"/usr/bin/kestrune", "/usr/bin/kestrune"},
      {"/opt/Mein Programm/kestrune", "\"/opt/Mein Programm/kestrune\""},
      {"/opt/a$b/kestrune", "\"/opt/a\\\\$b/kestrune\""},          // \$ and the file's \\ for the backslash
      {"/opt/x\"y/kestrune", "\"/opt/x\\\\\"y/kestrune\""},
      {"/opt/100%/kestrune", "/opt/100%%/kestrune"},
      {"/opt/Müller/kestrune", "/opt/Müller/kestrune"},
  };
  for (const Case& c : cases) EXPECT_EQ(Command(c.exe), c.command) << c.exe;
}

}  // namespace
}  // namespace kestrune::platform::autostart
