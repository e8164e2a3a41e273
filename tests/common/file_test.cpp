/*
 * Exercises the file layer's path conversion, private directory and file creation, bounded reads,
 * atomic replacement, renames, removal and free-space queries against real files. Each test builds
 * its own TempDir, writes fixtures through it and calls the functions under test. It then checks
 * both the returned result and the files left on disk. On failure the result is checked for its
 * ErrorKind and message text; on disk, contents and the permission bits read back with stat are
 * checked.
 */
#include "common/file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kestrune::file {
namespace {

// Returns only the permission bits, dropping the file-type bits of st_mode. The stat check is
// non-fatal, so on failure st stays zeroed and the mode compares as 0, with the path in the
// failure message.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

TEST(File, Utf8PathsSurviveTheRoundTrip) {
  // Each string is non-ASCII UTF-8 or a nested path, and converting it to the native path and back
  // must give the same bytes.
  for (const std::string s : {"C:/Users/M\xc3\xbcller/Bilder", "screenshots", "a/\xe6\x97\xa5\xe6\x9c\xac"}) {
    EXPECT_EQ(ToUtf8(FromUtf8(s)), s);
  }
  EXPECT_EQ(Join("out/M\xc3\xbcller", "recorder.db"), "out/M\xc3\xbcller/recorder.db");
}

TEST(File, DirectoryChainIsCreatedPrivateAndAnExistingFileStopsIt) {
  TempDir tmp;
  const std::string dir = tmp.file("a/M\xc3\xbcller/c");
  ASSERT_TRUE(CreatePrivateDirs(dir));
  ASSERT_TRUE(CreatePrivateDirs(dir));  // again: nothing to do
  // Every level the call created, not only the last one, must have mode 0700.
  for (const std::string& d : {tmp.file("a"), tmp.file("a/M\xc3\xbcller"), dir}) EXPECT_EQ(modeOf(d), 0700u) << d;

  tmp.write("plain", "x");
  // A regular file named plain sits where a directory is needed, so creating plain/sub must fail,
  // and the message must name the mkdir step.
  auto s = CreatePrivateDirs(tmp.file("plain/sub"));
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().text().find("mkdir"), std::string::npos) << s.error().text();
}

TEST(File, AppendCreateNewAndEnsureKeepWhatIsThere) {
  TempDir tmp;
  const std::string log = tmp.file("log");
  // Two separate opens of the same path: the second must write after the first line rather than
  // truncate it.
  for (const char* line : {"one\n", "two\n"}) {
    auto f = OpenAppend(log);
    ASSERT_TRUE(f) << f.error().text();
    ASSERT_TRUE(f->WriteAll(line));
    ASSERT_TRUE(f->Close());
  }
  EXPECT_EQ(TempDir::read(log), "one\ntwo\n");
  EXPECT_EQ(modeOf(log), 0600u);

  const std::string zip = tmp.file("new.zip");
  {
    auto f = CreateNew(zip);
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->WriteAll("PK"));
    EXPECT_EQ(f->Path(), zip);
  }  // closed by the destructor
  // With the first file now on disk, a second CreateNew must refuse rather than truncate it.
  auto again = CreateNew(zip);
  ASSERT_FALSE(again);
  EXPECT_TRUE(again.error().is(ErrorKind::AlreadyExists));
  EXPECT_EQ(modeOf(zip), 0600u);

  // On an existing file EnsurePrivateFile keeps the content; on a missing one it creates the file
  // with mode 0600.
  ASSERT_TRUE(EnsurePrivateFile(zip));
  EXPECT_EQ(TempDir::read(zip), "PK");
  ASSERT_TRUE(EnsurePrivateFile(tmp.file("db")));
  EXPECT_EQ(modeOf(tmp.file("db")), 0600u);

  // The parent chain does not exist and OpenAppend does not create it, so the error kind is
  // NotFound.
  auto missingDir = OpenAppend(tmp.file("no/such/log"));
  ASSERT_FALSE(missingDir);
  EXPECT_TRUE(missingDir.error().is(ErrorKind::NotFound));
}

TEST(File, ReadAllReportsWhatIsWrong) {
  TempDir tmp;
  // The limit is inclusive: three bytes with a limit of 3 are read whole, while the four-byte file
  // below is refused as Invalid.
  EXPECT_EQ(ReadAll(tmp.write("c", "abc"), 3).value(), "abc");

  struct Case {
    std::string path;
    ErrorKind kind;
    std::string text;
  };
  // tmp.path() is the directory itself, expected to fail at the read step as Io, unlike the
  // missing file, which fails at open with NotFound.
  const Case cases[] = {
      {tmp.file("missing"), ErrorKind::NotFound, "open "},
      {tmp.write("big", "abcd"), ErrorKind::Invalid, "file larger than 3 bytes"},
      {tmp.path().string(), ErrorKind::Io, "read "},
  };
  for (const auto& c : cases) {
    auto r = ReadAll(c.path, 3);
    ASSERT_FALSE(r) << c.path;
    EXPECT_TRUE(r.error().is(c.kind)) << r.error().text();
    EXPECT_NE(r.error().text().find(c.text), std::string::npos) << r.error().text();
  }
}

TEST(File, ReplaceAtomicallyKeepsTheModeAndLeavesNoTemporaryFile) {
  TempDir tmp;
  const std::string fresh = tmp.file("config.yaml");
  ASSERT_TRUE(ReplaceAtomically(fresh, "a: 1\n"));
  EXPECT_EQ(TempDir::read(fresh), "a: 1\n");
  // A file that did not exist before gets 0644; one that already exists keeps its own mode, as the
  // 0600 check below shows.
  EXPECT_EQ(modeOf(fresh), 0644u);

  ASSERT_EQ(::chmod(fresh.c_str(), 0600), 0);
  ASSERT_TRUE(ReplaceAtomically(fresh, "a: 2\n"));
  EXPECT_EQ(TempDir::read(fresh), "a: 2\n");
  EXPECT_EQ(modeOf(fresh), 0600u);

  auto intoMissing = ReplaceAtomically(tmp.file("no/config.yaml"), "x");
  ASSERT_FALSE(intoMissing);
  size_t files = 0;
  // After the failed write into a missing directory only config.yaml may be listed, so no
  // temporary file was left beside it.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path())) ++files;
  EXPECT_EQ(files, 1u);
}

TEST(File, RenameRemoveAndFreeSpace) {
  TempDir tmp;
  const std::string f = tmp.write("x", "1");
  ASSERT_TRUE(Rename(tmp.write("copy", "2"), f));  // replaces
  EXPECT_EQ(TempDir::read(f), "2");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("copy")));
  // copy was consumed by the rename above, so renaming it again finds no source.
  auto missing = Rename(tmp.file("copy"), f);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::NotFound));
  ASSERT_TRUE(Remove(f));
  EXPECT_FALSE(std::filesystem::exists(f));
  EXPECT_TRUE(Remove(f));  // already gone

  auto space = SpaceOf(tmp.path().string());
  ASSERT_TRUE(space) << space.error().text();
  EXPECT_GT(space->free, 0);
  EXPECT_GE(space->total, space->free);
  // SpaceOf needs the path itself to exist; a missing one gives an error.
  EXPECT_FALSE(SpaceOf(tmp.file("missing")));
}

TEST(File, RenameNoReplaceKeepsATakenName) {
  TempDir tmp;
  const std::string taken = tmp.write("taken", "old");
  // The refused call leaves part in place, which the second call then moves to a free name.
  auto refused = RenameNoReplace(tmp.write("part", "new"), taken);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::AlreadyExists)) << refused.error().text();
  EXPECT_EQ(TempDir::read(taken), "old");
  ASSERT_TRUE(RenameNoReplace(tmp.file("part"), tmp.file("free")));
  EXPECT_EQ(TempDir::read(tmp.file("free")), "new");
  EXPECT_FALSE(std::filesystem::exists(tmp.file("part")));
}

}  // namespace
}  // namespace kestrune::file
