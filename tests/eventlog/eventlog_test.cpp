#include "eventlog/eventlog.h"

#include <sys/stat.h>

#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tz_guard.h"

namespace kestrune::eventlog {
namespace {

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetForTest(); }
  void TearDown() override { ResetForTest(); }
  TempDir dir;
  std::string logFile() const { return dir.file(kFileName); }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

TEST_F(EventLogTest, KeepsTheNewestThousandInMemoryAndEveryLineInTheFile) {
  Init(dir.path().string());
  for (int i = 1; i <= 1005; ++i) Add("Eintrag {}", i);
  const auto e = Entries();
  ASSERT_EQ(e.size(), 1000u);
  EXPECT_EQ(e.front().Msg, "Eintrag 6");
  EXPECT_EQ(e.back().Msg, "Eintrag 1005");
  const auto file = lines(TempDir::read(logFile()));
  ASSERT_EQ(file.size(), 1005u);
  EXPECT_TRUE(file.front().ends_with("] Eintrag 1"));
  EXPECT_TRUE(file.back().ends_with("] Eintrag 1005"));
  // On POSIX the file holds window titles: owner only.
  struct stat st {};
  ASSERT_EQ(::stat(logFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(EventLogTest, ClearEmptiesTheListButNotTheFile) {
  Init(dir.path().string());
  Add("eins");
  Add("zwei");
  Clear();
  EXPECT_TRUE(Entries().empty());
  Add("drei");
  ASSERT_EQ(Entries().size(), 1u);
  EXPECT_EQ(lines(TempDir::read(logFile())).size(), 3u);
}

TEST_F(EventLogTest, LineFormat) {
  TzGuard tz("Europe/Berlin");
  // 2024-03-05 09:05:03.007 local time.
  const Entry e{FromUnixMs(1709625903007), "Gespeichert: \"a\" - b.exe\nzweite Zeile"};
  EXPECT_EQ(FormatLine(e), "[2024-03-05 09:05:03.007] Gespeichert: \"a\" - b.exe\nzweite Zeile\n");
}

TEST_F(EventLogTest, AppendsAcrossRunsAndFormatsLikePrintf) {
  Init(dir.path().string());
  Add("RMSE {:.2f}, {} Screenshots", 0.0, 3);
  ResetForTest();  // a new run
  Init(dir.path().string());
  Add("Wert {:.1f}", 2.25);
  const auto file = lines(TempDir::read(logFile()));
  ASSERT_EQ(file.size(), 2u);
  EXPECT_TRUE(file[0].ends_with("] RMSE 0.00, 3 Screenshots"));
  EXPECT_TRUE(file[1].ends_with("] Wert 2.2"));
  EXPECT_EQ(file[0][0], '[');
  EXPECT_EQ(file[0].find("] "), 24u);
}

TEST_F(EventLogTest, WithoutAFileEntriesStayInMemory) {
  Add("vor Init");
  Init((dir.path() / "missing" / "dir").string());
  Add("ohne Datei");
  ASSERT_EQ(Entries().size(), 2u);
  Init(dir.path().string());
  Add("mit Datei");
  const auto file = lines(TempDir::read(logFile()));
  ASSERT_EQ(file.size(), 1u);  // entries before the file never reach it
  EXPECT_TRUE(file[0].ends_with("] mit Datei"));
}

TEST_F(EventLogTest, ConcurrentAddsNeverInterleaveAndKeepListOrder) {
  Init(dir.path().string());
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t) {
    ts.emplace_back([t] {
      for (int i = 0; i < 200; ++i) Add("thread {} nr {} {}", t, i, std::string(100, 'x'));
    });
  }
  for (auto& th : ts) th.join();
  const auto file = lines(TempDir::read(logFile()));
  const auto mem = Entries();
  ASSERT_EQ(file.size(), 800u);
  ASSERT_EQ(mem.size(), 800u);
  for (size_t i = 0; i < file.size(); ++i) {
    EXPECT_EQ(file[i], FormatLine(mem[i]).substr(0, FormatLine(mem[i]).size() - 1));
    if (i > 0) {
      EXPECT_LE(mem[i - 1].Time, mem[i].Time);
    }
  }
}

}  // namespace
}  // namespace kestrune::eventlog
