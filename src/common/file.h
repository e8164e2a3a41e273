// The file operations the modules need, behind one small interface so that
// they hold no system-specific code (file_posix.cpp, file_win32.cpp; the
// build picks one). Every path is UTF-8 text; on Windows it becomes UTF-16
// only at the system call. New directories and files are private to the
// user: they hold screen contents and window titles (mode 0700/0600 on POSIX;
// on Windows they inherit the user's profile permissions).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/error.h"

namespace kestrune::file {

// A path from UTF-8 text and back, whatever the system's narrow code page.
std::filesystem::path FromUtf8(std::string_view utf8);
std::string ToUtf8(const std::filesystem::path& path);
// dir / name, as UTF-8.
std::string Join(std::string_view dir, std::string_view name);

// An open file for writing; closed on destruction (errors then ignored).
class File {
 public:
  File() = default;
  File(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const { return handle_ != kClosed; }
  const std::string& Path() const { return path_; }

  // Writes all of data or reports why not ("write <path>: ...").
  Status WriteAll(std::string_view data);
  Status Sync();
  // The file's size in bytes.
  Result<int64_t> Size() const;
  // Cuts the file back to size bytes (a line that could not be written whole).
  Status TruncateTo(int64_t size);
  // Reports a failed close; the file is closed afterwards either way.
  Status Close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  std::string path_;
};

// Opens path for appending, creating it private when missing.
Result<File> OpenAppend(const std::string& path);
// Creates a new private file; ErrorKind::AlreadyExists when the name is taken.
Result<File> CreateNew(const std::string& path);
// Creates path as an empty private file when it does not exist yet.
Status EnsurePrivateFile(const std::string& path);
// Creates dir and its missing parents, each new level private.
Status CreatePrivateDirs(const std::string& dir);
// Makes an existing file (0600) or directory (0700) private to the user,
// however and by whom it was made; a missing path or a symbolic link is
// left alone. Nothing to do on Windows.
Status MakePrivate(const std::string& path);
// Fails (kind Invalid) when path exists as anything but a regular file,
// a symbolic link included, which is not followed.
Status RequireRegularOrMissing(const std::string& path);
// Reads a whole file; ErrorKind::Invalid when it is larger than maxBytes.
Result<std::string> ReadAll(const std::string& path, int64_t maxBytes);
// Writes data to a temporary file beside path and moves it over path, so that
// readers see the old or the new content, never a part. A replaced file keeps
// its permissions; a new one is readable by everyone (POSIX 0644).
Status ReplaceAtomically(const std::string& path, std::string_view data);
// Moves from over to, replacing a file there, in one step.
Status Rename(const std::string& from, const std::string& to);
// Keeps path's present content alive while the holder lives, so that a
// replacing Rename does not free its space: POSIX systems free a large file's
// blocks inside the call that drops its last reference, seconds for a file of
// gigabytes. Best effort; holds nothing on Windows, where an open file cannot
// be replaced.
File KeepContent(const std::string& path);
// Removes a file; a missing file is no error.
Status Remove(const std::string& path);
// Gives a finished file its final name. Fails with kind AlreadyExists when
// that name is taken, instead of replacing what is there.
Status RenameNoReplace(const std::string& from, const std::string& to);

struct VolumeSpace {
  int64_t free = 0;   // bytes an ordinary user may still write
  int64_t total = 0;  // bytes of the whole volume
};

// The space of the volume that holds path (a directory or a file).
Result<VolumeSpace> SpaceOf(const std::string& path);
// The folder that holds the running program's file: data that travels with
// the program (the Windows build's language data) lies beside it.
Result<std::string> ProgramDir();
// path as the C library's narrow calls (fopen) take it, for a library that
// opens files itself: unchanged on POSIX; on Windows in the process's code
// page (UTF-8 under our manifest), else in its short 8.3 form;
// ErrorKind::Invalid when neither can spell it.
Result<std::string> NarrowPath(const std::string& path);

}  // namespace kestrune::file
