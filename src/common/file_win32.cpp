// The file interface on Windows: UTF-8 paths become UTF-16 at each call.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <utility>

#include "common/file.h"
#include "common/utf16.h"

namespace kestrune::file {

namespace {

// The File keeps its handle as an integer; this turns it back into a HANDLE for each system call.
HANDLE handleOf(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

// "context: <system text>", with the kind the callers ask for.
Error systemError(std::string_view context, DWORD code) {
  // Kind defaults to Io; only the not-found and already-exists codes get their own kinds, which
  // EnsurePrivateFile and Remove test for.
  ErrorKind kind = ErrorKind::Io;
  if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) kind = ErrorKind::NotFound;
  if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) kind = ErrorKind::AlreadyExists;
  std::string msg = std::system_category().message(static_cast<int>(code));
  // Trailing line breaks, spaces and periods are trimmed so the system text reads as one line
  // after the context.
  while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r' || msg.back() == ' ' || msg.back() == '.')) {
    msg.pop_back();
  }
  return Error(fmt::format("{}: {}", context, msg), kind, static_cast<int>(code));
}

// Reads GetLastError at once, so it must run directly after the failing call, before any other
// call could reset the code.
std::unexpected<Error> failLast(std::string_view context) {
  return std::unexpected<Error>(systemError(context, GetLastError()));
}

// A path for a system call; invalid UTF-8 is refused rather than turned into
// a name that could be another file's.
Result<std::wstring> wide(const std::string& path) {
  auto w = Utf8ToUtf16<wchar_t>(path);
  // The error names the path as given, in place of the converter's byte-offset message.
  if (!w) return fail(fmt::format("path {}: not valid UTF-8", path), ErrorKind::Invalid);
  return w;
}

// Other handles may still read, write, delete or rename a file while ours is open.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// w in code page cp when that spells every character, else nothing.
std::optional<std::string> inCodePage(UINT cp, const std::wstring& w) {
  // UTF-8 goes through the strict converter, which fails only on a lone surrogate in w.
  if (cp == CP_UTF8) {
    auto s = Utf16ToUtf8<wchar_t>(w);
    if (!s) return std::nullopt;
    return *s;
  }
  // Handled here so that a zero result from the measuring call below can only mean failure.
  if (w.empty()) return std::string();
  const int wn = static_cast<int>(w.size());
  BOOL lossy = FALSE;
  // This first call only measures. WC_NO_BEST_FIT_CHARS stops look-alike substitutions, so a
  // character the code page lacks sets lossy instead of turning into a different letter.
  const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), wn, nullptr, 0, nullptr, &lossy);
  if (n <= 0 || lossy) return std::nullopt;
  std::string s(static_cast<size_t>(n), '\0');
  // The second call fills the buffer, and lossy is checked again on the real conversion.
  WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w.data(), wn, s.data(), n, nullptr, &lossy);
  if (lossy) return std::nullopt;
  return s;
}

Result<File> openFile(const std::string& path, DWORD access, DWORD disposition) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  const HANDLE h = CreateFileW(w->c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return failLast("open " + path);
  // The File takes ownership of the handle and keeps path for its error messages.
  return File(reinterpret_cast<std::intptr_t>(h), path);
}

Status writeAll(HANDLE h, std::string_view data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    // WriteFile takes a DWORD count, so each call is capped at 1 GiB. For example, 3.5 GiB takes
    // at least four calls.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 30));
    DWORD n = 0;
    if (!WriteFile(h, data.data() + done, chunk, &n, nullptr)) return failLast("write " + path);
    // A successful write of zero bytes would loop forever, so it is treated as an error.
    if (n == 0) return fail(Error("write " + path + ": nothing written", ErrorKind::Io));
    // A partial write resumes from the first byte not yet written.
    done += n;
  }
  return {};
}

}  // namespace

// Not through the filesystem library's UTF-8 route, which throws on invalid
// text: these two only build and list names, so invalid text becomes U+FFFD;
// the operations below take UTF-8 and refuse it.
std::filesystem::path FromUtf8(std::string_view utf8) { return std::filesystem::path(Utf8ToUtf16Lossy<wchar_t>(utf8)); }

// Lossy like FromUtf8: a lone surrogate in a listed name becomes U+FFFD rather than an error.
std::string ToUtf8(const std::filesystem::path& path) { return Utf16ToUtf8Lossy<wchar_t>(path.native()); }

Status File::WriteAll(std::string_view data) {
  // Each File method checks IsOpen first, so a call after Close returns an Io error and never
  // touches a stale handle.
  if (!IsOpen()) return fail(Error("write " + path_ + ": file is closed", ErrorKind::Io));
  return writeAll(handleOf(handle_), data, path_);
}

Status File::Sync() {
  if (!IsOpen()) return fail(Error("sync " + path_ + ": file is closed", ErrorKind::Io));
  // Pushes written data through to the device; ReplaceAtomically relies on this before it renames.
  if (!FlushFileBuffers(handleOf(handle_))) return failLast("sync " + path_);
  return {};
}

Result<int64_t> File::Size() const {
  LARGE_INTEGER size{};
  if (!IsOpen()) return fail(Error("stat " + path_ + ": file is closed", ErrorKind::Io));
  if (!GetFileSizeEx(handleOf(handle_), &size)) return failLast("stat " + path_);
  return static_cast<int64_t>(size.QuadPart);
}

Status File::TruncateTo(int64_t size) {
  if (!IsOpen()) return fail(Error("truncate " + path_ + ": file is closed", ErrorKind::Io));
  FILE_END_OF_FILE_INFO info{};
  // Works on the open handle; a size larger than the file extends it.
  info.EndOfFile.QuadPart = size;
  if (!SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &info, sizeof info)) {
    return failLast("truncate " + path_);
  }
  return {};
}

Status File::Close() {
  // Closing an already closed File succeeds and does nothing.
  if (!IsOpen()) return {};
  // handle_ becomes kClosed before CloseHandle runs, so even a failed close leaves the File
  // closed, and a second Close is a no-op.
  if (!CloseHandle(handleOf(std::exchange(handle_, kClosed)))) return failLast("close " + path_);
  return {};
}

// FILE_APPEND_DATA alone makes every write go to the end, like O_APPEND.
Result<File> OpenAppend(const std::string& path) { return openFile(path, FILE_APPEND_DATA, OPEN_ALWAYS); }

// CREATE_NEW fails with ERROR_FILE_EXISTS when the name is taken, which systemError maps to
// AlreadyExists.
Result<File> CreateNew(const std::string& path) { return openFile(path, GENERIC_WRITE, CREATE_NEW); }

Status EnsurePrivateFile(const std::string& path) {
  auto f = CreateNew(path);
  // An existing file counts as success, and its content is left untouched.
  if (!f && !f.error().is(ErrorKind::AlreadyExists)) return fail(f.error());
  return {};
}

Status CreatePrivateDirs(const std::string& dir) {
  auto w = wide(dir);
  if (!w) return fail(w.error());
  std::error_code ec;
  const std::filesystem::path p(*w);
  // An existing directory returns at once. An error from is_directory lands in ec, and
  // create_directories then reports its own result.
  if (std::filesystem::is_directory(p, ec)) return {};
  std::filesystem::create_directories(p, ec);
  if (ec) {
    // Only a missing-path error becomes NotFound; every other error is Io.
    const ErrorKind kind = ec == std::errc::no_such_file_or_directory ? ErrorKind::NotFound : ErrorKind::Io;
    return fail(Error("mkdir " + dir + ": " + ec.message(), kind, ec.value()));
  }
  return {};
}

// The user's profile permissions are inherited: nothing to tighten.
Status MakePrivate(const std::string&) { return {}; }

Status RequireRegularOrMissing(const std::string& path) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  const DWORD attrs = GetFileAttributesW(w->c_str());
  // A path whose attributes cannot be read is treated as missing and allowed, whatever the reason.
  if (attrs == INVALID_FILE_ATTRIBUTES) return {};
  // Tested before the directory flag, because a junction carries both flags and must be reported
  // as a link.
  if ((attrs & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return fail(fmt::format("{} is a symbolic link, not a file: refused", path), ErrorKind::Invalid);
  }
  if ((attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) return fail(fmt::format("{} is not a regular file", path), ErrorKind::Invalid);
  return {};
}

Result<std::string> ReadAll(const std::string& path, int64_t maxBytes) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  // Opened for reading with full sharing, so a file another handle is writing can still be read.
  const HANDLE h = CreateFileW(w->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return failLast("open " + path);
  std::string text;
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
      auto e = failLast("read " + path);
      CloseHandle(h);
      return e;
    }
    // A successful read of zero bytes marks the end of the file.
    if (n == 0) break;
    text.append(buf, n);
    // Checked after each append, so a file of exactly maxBytes passes. Up to one extra 64 KiB
    // buffer is read before a larger file is refused.
    if (static_cast<int64_t>(text.size()) > maxBytes) {
      CloseHandle(h);
      return fail(fmt::format("read {}: file larger than {} bytes", path, maxBytes), ErrorKind::Invalid);
    }
  }
  CloseHandle(h);
  return text;
}

Status ReplaceAtomically(const std::string& path, std::string_view data) {
  // The temporary sits in the same directory, so the move below stays on one volume.
  const std::string tmp = path + ".tmp";
  auto w = wide(path);
  auto wtmp = wide(tmp);
  // Both paths are converted before anything is created, so invalid UTF-8 leaves no temporary
  // behind.
  if (!w) return fail(w.error());
  if (!wtmp) return fail(wtmp.error());
  // CREATE_ALWAYS overwrites any leftover temporary of the same name.
  auto f = openFile(tmp, GENERIC_WRITE, CREATE_ALWAYS);
  if (!f) return fail(f.error());
  Status s = f->WriteAll(data);
  // Syncing comes before the rename, so the data is on disk before the target name points at it.
  if (s) s = f->Sync();
  // A close error is reported only when writing and syncing succeeded; the first error wins.
  if (auto c = f->Close(); s && !c) s = c;
  if (!s) {
    // On any failure the temporary is deleted and the target is left as it was.
    DeleteFileW(wtmp->c_str());
    return s;
  }
  // Replaces the target in one step, written through to the disk.
  if (!MoveFileExW(wtmp->c_str(), w->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The error is captured before DeleteFileW, which could change the last error code.
    auto e = failLast("rename " + path);
    DeleteFileW(wtmp->c_str());
    return e;
  }
  return {};
}

Status Rename(const std::string& from, const std::string& to) {
  auto wfrom = wide(from);
  auto wto = wide(to);
  if (!wfrom) return fail(wfrom.error());
  if (!wto) return fail(wto.error());
  // Replaces an existing target, unlike RenameNoReplace.
  if (!MoveFileExW(wfrom->c_str(), wto->c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return failLast("rename " + from);
  }
  return {};
}

// Returns a default File; no file is opened.
File KeepContent(const std::string&) { return {}; }

Status Remove(const std::string& path) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  if (!DeleteFileW(w->c_str())) {
    // A file that is already gone counts as removed. ERROR_PATH_NOT_FOUND, for a missing
    // directory, is still an error.
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) return fail(systemError("remove " + path, err));
  }
  return {};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  auto wfrom = wide(from);
  auto wto = wide(to);
  if (!wfrom) return fail(wfrom.error());
  if (!wto) return fail(wto.error());
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails.
  if (!MoveFileExW(wfrom->c_str(), wto->c_str(), MOVEFILE_WRITE_THROUGH)) return failLast("rename " + from + " " + to);
  return {};
}

Result<VolumeSpace> SpaceOf(const std::string& path) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  ULARGE_INTEGER avail{}, total{};
  // avail is the space free to this caller, which can be less than the volume's total free space.
  if (!GetDiskFreeSpaceExW(w->c_str(), &avail, &total, nullptr)) return failLast("space " + path);
  return VolumeSpace{static_cast<int64_t>(avail.QuadPart), static_cast<int64_t>(total.QuadPart)};
}

Result<std::string> ProgramDir() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    // With a null module this is the running executable's path. When the path is cut short, n
    // equals the buffer size.
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return failLast("program path");
    // n below the buffer size means the whole path fit. Otherwise the buffer doubles: 260, 520,
    // ... 33280, and a path still cut at that size is refused.
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    // Cut short: a long path (\\?\ form) needs more room.
    if (buf.size() >= 32768) return fail("program path: too long", ErrorKind::Invalid);
    buf.resize(buf.size() * 2);
  }
  // parent_path drops the file name. The strict conversion refuses a lone surrogate rather than
  // inventing a name.
  auto dir = Utf16ToUtf8<wchar_t>(std::filesystem::path(buf).parent_path().native());
  if (!dir) return fail(Error::wrap("program path", dir.error()));
  return dir;
}

Result<std::string> NarrowPath(const std::string& path) {
  auto w = wide(path);
  if (!w) return fail(w.error());
  // A path the ANSI code page can spell exactly is returned as it is.
  if (auto s = inCodePage(GetACP(), *w)) return *s;
  // 8.3 names are ASCII; volumes may have them turned off.
  const DWORD need = GetShortPathNameW(w->c_str(), nullptr, 0);
  if (need > 0) {
    std::wstring shortPath(need, L'\0');
    const DWORD n = GetShortPathNameW(w->c_str(), shortPath.data(), need);
    // On success n excludes the terminator and so is below need; any other n is treated as having
    // no short name.
    if (n > 0 && n < need) {
      shortPath.resize(n);
      // The short form can still hold characters the code page lacks, and then the call fails too.
      if (auto s = inCodePage(GetACP(), shortPath)) return *s;
    }
  }
  return fail(fmt::format("{}: the system code page cannot spell it and it has no short name", path),
              ErrorKind::Invalid);
}

}  // namespace kestrune::file
