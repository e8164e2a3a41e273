#include "export/zipexport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <functional>
#include <optional>
#include <regex>
#include <thread>

#include "db/retention.h"
#include "export/exporttest.h"
#include "support/tz_guard.h"

namespace kestrune::zipexport {
namespace {

using kestrune::testing::ExportTest;
using kestrune::testing::exportFiles;
using kestrune::testing::logMessages;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;


// Size of a raw deflate stream of the bytes at a level, as zlib writes it.
size_t deflatedSize(const std::vector<uint8_t>& in, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, in.size()));
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const size_t n = z.total_out;
  deflateEnd(&z);
  return n;
}

std::string crcHex(const std::vector<uint8_t>& b) {
  return fmt::format("{:08x}", crc32(0, b.data(), static_cast<uInt>(b.size())));
}

TEST(EntryName, CleansTheProcessName) {
  TzGuard berlin("Europe/Berlin");
  db::Screenshot shot;
  shot.ID = 42;  // the row id keeps names apart that share second and process
  shot.CapturedAt = LocalMidnight(2024, 5, 1) + hours(10) + seconds(5) + milliseconds(999);
  struct Case {
    std::string process, want;
  };
  const Case cases[] = {
      {"chrome.exe", "2024-05-01_10-00-05_chrome_42.jpg"},
      {"EXCEL.EXE", "2024-05-01_10-00-05_EXCEL.EXE_42.jpg"},
      {"tool.Exe", "2024-05-01_10-00-05_tool.Exe_42.jpg"},
      {".exe", "2024-05-01_10-00-05__42.jpg"},
      {"", "2024-05-01_10-00-05__42.jpg"},
      {"x.exe.exe", "2024-05-01_10-00-05_x.exe_42.jpg"},
      {"a:b?c.exe", "2024-05-01_10-00-05_a_b_c_42.jpg"},
      {"\"*/:<>?\\|.exe", "2024-05-01_10-00-05___________42.jpg"},
      {"B\xc3\xbcr\xc3\xb6 (x86) v1.2.exe", "2024-05-01_10-00-05_B\xc3\xbcr\xc3\xb6 (x86) v1.2_42.jpg"},
  };
  for (const auto& c : cases) {
    shot.ProcessName = c.process;
    EXPECT_EQ(entryName(shot), c.want) << c.process;
  }
  EXPECT_EQ(sanitizeFilename("chrome.exe"), "chrome.exe");
  EXPECT_EQ(sanitizeFilename("a/b\\c|d"), "a_b_c_d");
}

TEST_F(ExportTest, ExportOfEmptyDatabaseCreatesNoFile) {
  auto r = exportAll(dir_.str());
  EXPECT_FALSE(r);
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"ZIP-Export: keine Screenshots vorhanden"}));
  EXPECT_TRUE(exportFiles(dir_.str()).empty());
}

TEST_F(ExportTest, ExportIntoMissingDirectoryReportsTheCreationError) {
  insert(session("s"), 1000, "t", "p.exe");
  const std::string missing = dir_ / "gone";
  auto r = exportAll(missing);
  EXPECT_FALSE(r);
  const auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].starts_with("ZIP-Export: Datei erstellen fehlgeschlagen: open " + missing + "/export_"))
      << msgs[0];
  EXPECT_TRUE(msgs[0].ends_with(".zip.part: No such file or directory")) << msgs[0];
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(ExportClosed, DatabaseErrorIsReported) {
  eventlog::ResetForTest();
  kestrune::testing::TempDir tmp;
  EXPECT_FALSE(exportAll(tmp.str()));
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"ZIP-Export: DB-Fehler: database is closed"}));
  EXPECT_TRUE(exportFiles(tmp.str()).empty());
  eventlog::ResetForTest();
}

TEST_F(ExportTest, ExportWritesEveryShotInListOrder) {
  TzGuard berlin("Europe/Berlin");
  const int64_t sid = session("s");
  const int64_t t0 = ToUnixMs(LocalMidnight(2024, 3, 31) + hours(1) + minutes(59) + seconds(59));  // just before the change
  const auto a = kestrune::testing::bytesFor(1, 40000, true);
  const auto b = kestrune::testing::bytesFor(2, 30000, true);
  const auto c = kestrune::testing::bytesFor(3, 20000);
  // Two monitors of one tick share time and process; a third shot after
  // the change to summer time, with a non-ASCII name.
  insert(sid, t0 + 250, "links", "chrome.exe", a);
  insert(sid, t0 + 250, "rechts", "chrome.exe", b);
  insert(sid, t0 + 1000, "", "B\xc3\xbcro:1.exe", c);

  const auto before = NowMs();
  auto path = exportAll(dir_.str());
  ASSERT_TRUE(path) << path.error().text();
  EXPECT_EQ(logMessages(), (std::vector<std::string>{"ZIP-Export: 3 Screenshots -> " + *path}));
  const std::string name = std::filesystem::path(*path).filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(export_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.zip)"))) << name;
  EXPECT_GE(name, "export_" + FormatSessionName(before));
  struct stat st {};
  ASSERT_EQ(::stat(path->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  kestrune::testing::expectArchiveValid(*path, 3);
  const auto info = kestrune::testing::zipInfo(*path);
  EXPECT_FALSE(info.zip64End);
  ASSERT_EQ(info.entries.size(), 3u);
  // Two monitors of one tick: the row id keeps their names apart.
  const std::vector<std::string> names = {"2024-03-31_01-59-59_chrome_1.jpg", "2024-03-31_01-59-59_chrome_2.jpg",
                                          "2024-03-31_03-00-00_B\xc3\xbcro_1_3.jpg"};
  // DOS times count in two seconds.
  const std::vector<std::string> times = {"2024-03-31 01:59:58", "2024-03-31 01:59:58", "2024-03-31 03:00:00"};
  const std::vector<const std::vector<uint8_t>*> data = {&a, &b, &c};
  for (size_t i = 0; i < 3; ++i) {
    const auto& e = info.entries[i];
    ASSERT_EQ(e.size(), 9u);
    EXPECT_EQ(e[0], names[i]);
    EXPECT_EQ(e[1], "8");                    // deflate
    EXPECT_EQ(e[2], times[i]);  // local capture time, to the even second below
    EXPECT_EQ(e[3], i == 2 ? "utf8" : "-");
    EXPECT_EQ(e[4], "desc");                 // sizes and CRC after the data
    // An extended-time field, if any, carries the modification time.
    const auto ut = e[5].find("5455:");
    if (ut != std::string::npos) {
      EXPECT_EQ(e[5].substr(ut, 7), "5455:5,") << e[5];
    }
    EXPECT_EQ(e[6], std::to_string(data[i]->size()));
    EXPECT_EQ(e[7], crcHex(*data[i]));
  }
  // Level 5, told apart from its neighbours by the compressed size.
  ASSERT_NE(deflatedSize(a, 1), deflatedSize(a, 9));
  EXPECT_EQ(info.entries[0][8], std::to_string(deflatedSize(a, 5)));
  EXPECT_EQ(info.entries[2][8], std::to_string(deflatedSize(c, 5)));
}

// Who started the export hears how far it got and where the archive is, or
// why there is none.
TEST_F(ExportTest, TheWatchHearsProgressAndTheOutcome) {
  const int64_t sid = session("s");
  for (int i = 0; i < 250; ++i) insert(sid, 1000 + i, "t", "p.exe");
  std::vector<std::pair<int64_t, int64_t>> steps;
  std::optional<Result<std::string>> outcome;
  const Watch watch{.progress = [&](int64_t n, int64_t total) { steps.emplace_back(n, total); },
                    .done = [&](const Result<std::string>& r) { outcome = r; }};
  auto path = exportAll(dir_.str(), watch);
  ASSERT_TRUE(path);
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(**outcome, *path);
  ASSERT_EQ(steps.size(), 100u) << "once per whole per cent";
  EXPECT_EQ(steps.front(), (std::pair<int64_t, int64_t>{0, 250}));
  EXPECT_EQ(steps.back(), (std::pair<int64_t, int64_t>{248, 250}));

  outcome.reset();
  ASSERT_TRUE(db::DeleteRange(0, 2000));
  EXPECT_FALSE(exportAll(dir_.str(), watch));
  ASSERT_TRUE(outcome);
  ASSERT_FALSE(*outcome);
  EXPECT_EQ(outcome->error().text(), "keine Screenshots vorhanden");
}

TEST_F(ExportTest, ExportsInTheSameSecondGetDistinctNames) {
  insert(session("s"), 1000, "t", "p.exe");
  // Archives already named after this second and the next two: none of
  // them may be touched.
  const TimePoint now = NowMs();
  std::vector<std::string> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(dir_ / ("export_" + FormatSessionName(now + seconds(i)) + ".zip"));
    std::ofstream(taken.back()) << "keep";
  }
  auto first = exportAll(dir_.str());
  auto second = exportAll(dir_.str());
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(first->ends_with("_2.zip")) << *first;
  for (const auto& p : taken) {
    std::ifstream in(p);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "keep") << p;
  }
  kestrune::testing::expectArchiveValid(*first, 1);
  kestrune::testing::expectArchiveValid(*second, 1);
}

// The file-size limit stands in for a full disk: writes past it fail.
TEST_F(ExportTest, FailedWriteIsReportedAndLeavesNoArchive) {
  const int64_t sid = session("s");
  for (int i = 0; i < 20; ++i) insert(sid, 1000 + i, "t", "p.exe", kestrune::testing::bytesFor(i, 64 * 1024));
  ASSERT_TRUE(exportFiles(dir_.str()).empty());

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 256 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = exportAll(dir_.str());
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(r);
  const auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_TRUE(msgs[0].starts_with("ZIP-Export: Schreiben fehlgeschlagen: ")) << msgs[0];
  EXPECT_NE(msgs[0].find("File too large"), std::string::npos) << msgs[0];
  EXPECT_TRUE(exportFiles(dir_.str()).empty());
}

// Something happens to the database while an export runs, after its third
// entry. Returns the export's result and the export files seen at that moment.
class ExportUnderChange : public ExportTest {
 protected:
  std::pair<Result<std::string>, std::vector<std::string>> exportWhile(const std::function<void()>& change) {
    const int64_t sid = session("s");
    for (int i = 0; i < 12; ++i) insert(sid, 1000 + i, "t", "p.exe");
    std::vector<std::string> during;
    SetEntryHookForTest([&](int64_t n) {
      if (n != 3) return;
      during = exportFiles(dir_.str());
      change();
    });
    auto r = exportAll(dir_.str());
    SetEntryHookForTest(nullptr);
    EXPECT_EQ(during.size(), 1u);
    EXPECT_TRUE(!during.empty() && during[0].ends_with(".zip.part")) << "written under a temporary name";
    return {std::move(r), during};
  }
};

TEST_F(ExportUnderChange, ARowReallyGoneIsSkipped) {
  auto [r, during] = exportWhile([] { ASSERT_TRUE(db::DeleteRange(1008, 1008)); });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_TRUE(logMessages().back().starts_with("ZIP-Export: 11 Screenshots -> ")) << logMessages().back();
  EXPECT_EQ(exportFiles(dir_.str()).size(), 1u);
  kestrune::testing::expectArchiveValid(*r, 11);
}

// The database closed under the export (what quitting did): no archive, and
// no success message counting only the shots read so far.
TEST_F(ExportUnderChange, AReadFailureEndsTheExportWithoutAnArchive) {
  auto [r, during] = exportWhile([] { db::Close(); });
  EXPECT_FALSE(r);
  EXPECT_EQ(logMessages().back(), "ZIP-Export: DB-Fehler: database is closed");
  EXPECT_TRUE(exportFiles(dir_.str()).empty());
}

// Quitting during an export: it stops at its next entry, removes its
// unfinished archive and says so, and quitting returns only then, so that
// the database is never closed under it.
TEST_F(ExportTest, QuitDuringAnExportCancelsItAndRemovesTheArchive) {
  const int64_t sid = session("s");
  for (int i = 0; i < 30; ++i) insert(sid, 1000 + i, "t", "p.exe");
  std::thread quitter;
  // What quitting finds once CancelAll has returned.
  std::vector<std::string> filesAtReturn = {"not returned"}, logAtReturn;
  SetEntryHookForTest([&](int64_t n) {
    if (n != 5) return;
    quitter = std::thread([&] {
      CancelAll();
      filesAtReturn = exportFiles(dir_.str());
      logAtReturn = logMessages();
    });
    // Go on only once the quit has been asked for.
    while (!Cancelling()) std::this_thread::sleep_for(milliseconds(1));
  });
  auto r = exportAll(dir_.str());
  quitter.join();
  SetEntryHookForTest(nullptr);
  ResetForTest();

  EXPECT_FALSE(r);
  EXPECT_TRUE(filesAtReturn.empty()) << "CancelAll returned before the archive was removed";
  EXPECT_EQ(logAtReturn,
            std::vector<std::string>{"ZIP-Export abgebrochen: Programm wird beendet - unvollstaendiges Archiv entfernt"});
  EXPECT_EQ(logMessages(), logAtReturn);
}

// A run killed during an export left its archive under the temporary name;
// the next start removes it and nothing else.
TEST_F(ExportTest, UnfinishedArchivesOfAKilledRunAreRemovedAtStart) {
  for (const char* name : {"export_2026-03-02_10-00-00.zip.part", "export_2026-03-02_10-00-00_2.zip.part",
                           "export_2026-03-01_09-00-00.zip", "notes.zip.part", "export_x.zip.partial"}) {
    std::ofstream(dir_ / name) << "x";
  }
  EXPECT_EQ(RemoveUnfinished(dir_.str()), 2);
  EXPECT_EQ(exportFiles(dir_.str()),
            (std::vector<std::string>{"export_2026-03-01_09-00-00.zip", "export_x.zip.partial"}));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "notes.zip.part"));
  const auto msgs = logMessages();
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_TRUE(msgs[0].starts_with("ZIP-Export: unvollstaendiges Archiv entfernt: ")) << msgs[0];
}

}  // namespace
}  // namespace kestrune::zipexport
