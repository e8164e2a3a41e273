// The Windows half of the file interface, run under Wine by
// tests/app/wine_test.sh with a folder whose name is not ASCII. A plain
// program (no GoogleTest for mingw): it prints every check and ends with
// status 1 when any failed.
//
//   common_file_win32_test DIR   DIR: a UTF-8 path that does not exist yet
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/file.h"
#include "common/utf16.h"
#include "support/checks.h"

namespace kf = kestrune::file;
using kestrune::ErrorKind;
using kestrune::testing::check;
using kestrune::testing::checkFailures;

namespace {

// The directory argument in UTF-8, taken from the wide command line.
std::string utf8Arg(int i) {
  // CommandLineToArgvW may return null; then, or when index i is not below the count n, the
  // argument is empty. The array is freed with LocalFree right after, so w must already hold its
  // own copy of the text.
  int n = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &n);
  std::wstring w = args != nullptr && i < n ? args[i] : L"";
  LocalFree(args);
  // The lossy conversion turns unpaired surrogates into replacement characters instead of failing.
  return kestrune::Utf16ToUtf8Lossy<wchar_t>(w);
}

}  // namespace

// Reads its argument from the wide command line rather than argv and runs the checks in order;
// later steps rely on files made earlier, such as config.yaml existing before the rename over it.
int main() {
  // The backslash in the second part puts the chain two levels below DIR, both levels with
  // non-ASCII names.
  const std::string dir = kf::Join(utf8Arg(1), "M\xc3\xbcller\\Bilder");
  check(kf::CreatePrivateDirs(dir).has_value(), "directory chain " + dir);
  check(kf::CreatePrivateDirs(dir).has_value(), "an existing directory is fine");
  // Querying through the wide API with the converted path proves the directory exists under its
  // UTF-16 name.
  const DWORD attrs = GetFileAttributesW(kf::FromUtf8(dir).wstring().c_str());
  check(attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY), "the folder has its UTF-16 name");

  const std::string log = kf::Join(dir, "session-recorder.log");
  for (const char* line : {"eins\n", "zwei\n"}) {
    auto f = kf::OpenAppend(log);
    // The && chain short-circuits: WriteAll runs only on an opened file and Close only after a
    // complete write.
    check(f && f->WriteAll(line) && f->Close(), "append a line");
  }
  auto read = kf::ReadAll(log, 100);
  check(read && *read == "eins\nzwei\n", "both lines appended");
  // The log now holds ten bytes, more than the limit of 4, so ReadAll must refuse it as Invalid.
  auto big = kf::ReadAll(log, 4);
  check(!big && big.error().is(ErrorKind::Invalid), "a file above the limit is refused");
  auto missing = kf::ReadAll(kf::Join(dir, "fehlt.yaml"), 100);
  check(!missing && missing.error().is(ErrorKind::NotFound), "a missing file is NotFound");

  const std::string zip = kf::Join(dir, "export_\xc3\xa4.zip");
  {
    // Kept in its own block so the handle is closed before the second CreateNew below.
    auto f = kf::CreateNew(zip);
    check(f && f->WriteAll("PK"), "create a new file");
  }
  auto again = kf::CreateNew(zip);
  check(!again && again.error().is(ErrorKind::AlreadyExists), "a taken name is AlreadyExists");
  check(kf::EnsurePrivateFile(zip).has_value() && kf::ReadAll(zip, 10).value_or("") == "PK",
        "EnsurePrivateFile leaves a file alone");

  const std::string cfg = kf::Join(dir, "config.yaml");
  check(kf::ReplaceAtomically(cfg, "a: 1\n").has_value(), "write config.yaml");
  check(kf::ReplaceAtomically(cfg, "a: 2\n").has_value(), "replace config.yaml");
  check(kf::ReadAll(cfg, 100).value_or("") == "a: 2\n", "the new content is there");
  // Only the name cfg plus .tmp is checked; for a missing file GetFileAttributesW returns
  // INVALID_FILE_ATTRIBUTES.
  check(GetFileAttributesW(kf::FromUtf8(cfg + ".tmp").wstring().c_str()) == INVALID_FILE_ATTRIBUTES,
        "no temporary file left");

  const std::string copy = kf::Join(dir, "recorder.db-compact");
  {
    auto f = kf::CreateNew(copy);
    check(f && f->WriteAll("neu"), "create the copy");
  }
  // cfg exists at this point, so the rename must replace it; reading back neu proves the copy's
  // content took its place.
  check(kf::Rename(copy, cfg).has_value() && kf::ReadAll(cfg, 100).value_or("") == "neu", "rename over a file");

  auto space = kf::SpaceOf(dir);
  check(space && space->free > 0 && space->total >= space->free, "free space");

  const std::string part = kf::Join(dir, "export.part");
  {
    auto f = kf::CreateNew(part);
    check(f && f->WriteAll("neu"), "create a part file");
  }
  // zip still exists, so the rename is refused and part stays, ready for the rename to a free name
  // below.
  auto taken = kf::RenameNoReplace(part, zip);
  check(!taken && taken.error().is(ErrorKind::AlreadyExists), "RenameNoReplace keeps a taken name");
  check(kf::RenameNoReplace(part, kf::Join(dir, "export.zip")).has_value(), "RenameNoReplace to a free name");

  // Invalid UTF-8 names no file: refused, not turned into another name.
  const std::string bad = dir + "\\kaputt\xff";
  // The 0xff byte never occurs in UTF-8; each of the four entry points below must refuse the name
  // as Invalid.
  auto badDirs = kf::CreatePrivateDirs(bad);
  check(!badDirs && badDirs.error().is(ErrorKind::Invalid), "a folder with invalid UTF-8 is refused");
  auto badFile = kf::CreateNew(bad);
  check(!badFile && badFile.error().is(ErrorKind::Invalid), "a file with invalid UTF-8 is refused");
  auto badSpace = kf::SpaceOf(bad);
  check(!badSpace && badSpace.error().is(ErrorKind::Invalid), "free space of invalid UTF-8 is refused");
  auto badRename = kf::RenameNoReplace(kf::Join(dir, "export.zip"), bad);
  check(!badRename && badRename.error().is(ErrorKind::Invalid), "a rename to invalid UTF-8 is refused");
  auto program = kf::ProgramDir();
  check(program && !program->empty(), "the program's folder");
  // The second Remove of the same path must still succeed.
  check(kf::Remove(zip).has_value() && kf::Remove(zip).has_value(), "remove, twice");

  // checkFailures counts the check calls that failed, and the exit status turns that into 0 or 1.
  const int failures = checkFailures();
  std::printf(failures == 0 ? "passed\n" : "FAILED: %d check(s)\n", failures);
  return failures == 0 ? 0 : 1;
}
