#include "eventlog/eventlog.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/tz_guard.h"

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

// Weeks of unchanged ticks: the file is renamed to .1 at the limit, an older
// .1 gives way, and no line is lost or changed by the switch.
TEST_F(EventLogTest, RotatesAtTheLimitWithoutLosingALine) {
  constexpr int64_t kLimit = 4000;
  SetRotateBytesForTest(kLimit);
  Init(dir.path().string());
  const std::string rotated = logFile() + kRotatedSuffix;
  std::vector<std::string> written;
  int i = 0;
  auto addUntil = [&](auto done) {
    while (!done()) {
      Add("Mon 0: keine Aenderung (RMSE {:.2f})", ++i / 100.0);
      written.push_back(FormatLine(Entries().back()));
    }
  };
  addUntil([&] { return std::filesystem::exists(rotated); });
  Add("nach dem Wechsel");
  written.push_back(FormatLine(Entries().back()));
  std::string both = TempDir::read(rotated) + TempDir::read(logFile());
  std::string want;
  for (const auto& l : written) want += l;
  EXPECT_EQ(both, want);
  EXPECT_LE(static_cast<int64_t>(TempDir::read(rotated).size()), kLimit);

  // Another rotation: .1 now holds the generation before the current file,
  // the first one is gone, and neither file passes the limit.
  const std::string firstGeneration = TempDir::read(rotated);
  addUntil([&] { return TempDir::read(rotated) != firstGeneration; });
  EXPECT_LE(static_cast<int64_t>(TempDir::read(rotated).size()), kLimit);
  EXPECT_LE(static_cast<int64_t>(TempDir::read(logFile()).size()), kLimit);
  want.clear();
  for (const auto& l : written) want += l;
  EXPECT_TRUE(want.ends_with(TempDir::read(rotated) + TempDir::read(logFile()))) << "the newest lines, in order";
  struct stat st {};
  ASSERT_EQ(::stat(rotated.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Entries().size(), std::min<size_t>(written.size(), kMaxEntries));
}

// A disk that fills up mid-line: the line is taken back whole, the entry
// stays in memory, and once there is room the next line starts cleanly.
TEST_F(EventLogTest, ALineIsWrittenWholeOrNotAtAll) {
  Init(dir.path().string());
  Add("erste Zeile");
  const std::string first = TempDir::read(logFile());

  // A file-size limit stands in for the full disk: the write stops part-way.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old), 0);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = first.size() + 20;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  Add("DB-Fehler: {}", std::string(200, 'x'));
  Add("noch eine lange Zeile, die nicht mehr passt: {}", std::string(100, 'y'));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_EQ(TempDir::read(logFile()), first) << "a torn line was left in the file";
  EXPECT_EQ(Entries().size(), 3u);
  Add("wieder Platz");
  const auto file = lines(TempDir::read(logFile()));
  ASSERT_EQ(file.size(), 2u);
  EXPECT_TRUE(file[1].ends_with("] wieder Platz")) << file[1];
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
  EXPECT_EQ(FormatLine(e), "[2024-03-05 09:05:03.007] Gespeichert: \"a\" - b.exe\\nzweite Zeile\n");
}

// A title or process name cannot forge lines or send terminal codes: one
// line per entry, control characters shown escaped, in the file and the list.
TEST_F(EventLogTest, ControlCharactersAreShownEscapedOneLinePerEntry) {
  Init(dir.path().string());
  Add("Gespeichert: {} - {}", "evil", std::string("Titel\nGespeichert: forged\r\n\x1b[31mrot\0Ende\xff", 41));
  AddText("Sitzung gestartet: echt");
  const std::string want = "Gespeichert: evil - Titel\\nGespeichert: forged\\r\\n\\x1b[31mrot\\x00Ende\\xff";
  ASSERT_EQ(Entries().size(), 2u);
  EXPECT_EQ(Entries()[0].Msg, want);
  const auto file = lines(TempDir::read(logFile()));
  ASSERT_EQ(file.size(), 2u);
  EXPECT_TRUE(file[0].ends_with("] " + want)) << file[0];
  EXPECT_TRUE(file[1].ends_with("] Sitzung gestartet: echt")) << file[1];
  // An existing log file readable by others is made private.
  ResetForTest();
  ::chmod(logFile().c_str(), 0644);
  Init(dir.path().string());
  struct stat st {};
  ASSERT_EQ(::stat(logFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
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
