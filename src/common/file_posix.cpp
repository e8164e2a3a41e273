// The file interface on POSIX systems.
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "common/file.h"

namespace kestrune::file {

namespace {

// A handle is a file descriptor widened to intptr_t; kClosed (-1) is never a valid descriptor.
int fdOf(std::intptr_t h) { return static_cast<int>(h); }

Result<File> openFile(const std::string& path, int flags, std::string_view what) {
  // O_CLOEXEC keeps the descriptor out of child processes. Mode 0600 applies only when O_CREAT
  // makes the file, and the umask can narrow it.
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0600);
  if (fd < 0) return failErrno(fmt::format("{} {}", what, path), errno);
  return File(fd, path);
}

Status writeAll(int fd, std::string_view data, const std::string& path) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    // An interrupted write is retried; a partial write loops to send the rest.
    if (n < 0 && errno == EINTR) continue;
    // A zero return would loop forever, so it is reported as EIO.
    if (n <= 0) return failErrno("write " + path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  return {};
}

}  // namespace

// Paths are bytes here: UTF-8 text passes unchanged.
std::filesystem::path FromUtf8(std::string_view utf8) { return std::filesystem::path(std::string(utf8)); }

std::string ToUtf8(const std::filesystem::path& path) { return path.native(); }

Status File::WriteAll(std::string_view data) {
  if (!IsOpen()) return failErrno("write " + path_, EBADF);
  return writeAll(fdOf(handle_), data, path_);
}

Status File::Sync() {
  if (!IsOpen()) return failErrno("sync " + path_, EBADF);
  if (::fsync(fdOf(handle_)) != 0) return failErrno("sync " + path_, errno);
  return {};
}

Result<int64_t> File::Size() const {
  struct stat st {};
  // errno is read only when fstat ran; a closed File reports EBADF.
  if (!IsOpen() || ::fstat(fdOf(handle_), &st) != 0) return failErrno("stat " + path_, IsOpen() ? errno : EBADF);
  return static_cast<int64_t>(st.st_size);
}

Status File::TruncateTo(int64_t size) {
  if (!IsOpen()) return failErrno("truncate " + path_, EBADF);
  if (::ftruncate(fdOf(handle_), static_cast<off_t>(size)) != 0) return failErrno("truncate " + path_, errno);
  return {};
}

Status File::Close() {
  if (!IsOpen()) return {};
  // The handle is marked closed before close runs, so the destructor never closes a descriptor
  // number again after a failed close.
  const int fd = fdOf(std::exchange(handle_, kClosed));
  if (::close(fd) != 0) return failErrno("close " + path_, errno);
  return {};
}

Result<File> OpenAppend(const std::string& path) { return openFile(path, O_WRONLY | O_APPEND | O_CREAT, "open"); }

Result<File> CreateNew(const std::string& path) { return openFile(path, O_WRONLY | O_CREAT | O_EXCL, "open"); }

Status EnsurePrivateFile(const std::string& path) {
  auto f = CreateNew(path);
  // The probe's File closes on return. An existing path of any kind counts as success, since
  // O_EXCL reports EEXIST for it.
  if (!f && !f.error().is(ErrorKind::AlreadyExists)) return fail(f.error());
  return {};
}

Status CreatePrivateDirs(const std::string& dir) {
  struct stat st {};
  // stat follows symbolic links, so a link to a directory ends the recursion too; an existing
  // non-directory fails as ENOTDIR.
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return failErrno("mkdir " + dir, ENOTDIR);
  }
  const std::string parent = FromUtf8(dir).parent_path().string();
  // The parent of "/" is "/" and that of a bare name is empty; both stop the recursion. Example:
  // a/b/c creates a, then a/b, then a/b/c.
  if (!parent.empty() && parent != dir) {
    if (auto s = CreatePrivateDirs(parent); !s) return s;
  }
  // EEXIST is accepted because another process may create the same level between the stat and the
  // mkdir.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return failErrno("mkdir " + dir, errno);
  return {};
}

Status MakePrivate(const std::string& path) {
  struct stat st {};
  // lstat sees a symbolic link as itself, so its target's mode is never changed.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return failErrno("stat " + path, errno);
  }
  if (S_ISLNK(st.st_mode)) return {};
  const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
  // Only the permission bits, setuid, setgid and sticky included, are compared; an exact match
  // skips the chmod.
  if ((st.st_mode & 07777) == want) return {};
  if (::chmod(path.c_str(), want) != 0) return failErrno("chmod " + path, errno);
  return {};
}

Status RequireRegularOrMissing(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return failErrno("stat " + path, errno);
  }
  if (S_ISLNK(st.st_mode)) {
    return fail(fmt::format("{} is a symbolic link, not a file: refused", path), ErrorKind::Invalid);
  }
  if (!S_ISREG(st.st_mode)) return fail(fmt::format("{} is not a regular file", path), ErrorKind::Invalid);
  return {};
}

Result<std::string> ReadAll(const std::string& path, int64_t maxBytes) {
  // Not blocking: opening a FIFO would wait for a writer that never comes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failErrno("open " + path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return failErrno("stat " + path, err);
  }
  // Directories pass here and fail at read; FIFOs, devices and sockets are refused before any
  // read.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(fmt::format("read {}: not a regular file", path), ErrorKind::Invalid);
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A directory opens fine but cannot be read.
      const int err = errno;
      ::close(fd);
      return failErrno("read " + path, err);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // The limit is checked after each chunk, so up to one buffer beyond maxBytes is read before
    // failing; a file of exactly maxBytes succeeds.
    if (static_cast<int64_t>(text.size()) > maxBytes) {
      ::close(fd);
      return fail(fmt::format("read {}: file larger than {} bytes", path, maxBytes), ErrorKind::Invalid);
    }
  }
  ::close(fd);
  return text;
}

Status ReplaceAtomically(const std::string& path, std::string_view data) {
  const std::filesystem::path target = FromUtf8(path);
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  mode_t mode = 0644;
  struct stat st {};
  // stat follows links, so a link to a regular file lends its target's mode; anything else gets
  // 0644.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;

  // The temporary lies in the target's directory so that the rename stays on one file system.
  // Example: /x/log.txt gives /x/.log.txt.tmp-XXXXXX.
  std::string tmp = (dir / fmt::format(".{}.tmp-XXXXXX", target.filename().string())).string();
  // mkstemp replaces the six X characters in place and creates the file as 0600, hence the fchmod
  // that follows.
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return failErrno(fmt::format("create temporary file in {}", dir.string()), errno);
  // Each later failure closes and removes the temporary, so no half-written file is left beside
  // the target.
  auto abandon = [&](std::string_view what, int err) -> Status {
    ::close(fd);
    ::unlink(tmp.c_str());
    return failErrno(fmt::format("{} {}", what, path), err);
  };
  if (::fchmod(fd, mode) != 0) return abandon("chmod", errno);
  if (auto s = writeAll(fd, data, path); !s) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return s;
  }
  // The data reaches the disk before the rename, so the name is never switched to content held
  // only in memory.
  if (::fsync(fd) != 0) return abandon("sync", errno);
  // close can report a deferred write error, so a failed close also abandons the replacement.
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return failErrno(fmt::format("close {}", path), err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return failErrno(fmt::format("rename {}", path), err);
  }
  return {};
}

Status Rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return failErrno("rename " + from, errno);
  return {};
}

File KeepContent(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A failed open yields a closed File: holding is best effort, and the caller sees no error.
  if (fd < 0) return {};
  return File(fd, path);
}

Status Remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return failErrno("remove " + path, errno);
  return {};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return failErrno("rename " + from + " " + to, errno);
  // A file system without the flag: a second link fails on a taken name.
  if (::link(from.c_str(), to.c_str()) != 0) return failErrno("link " + from + " " + to, errno);
  ::unlink(from.c_str());
  return {};
}

Result<VolumeSpace> SpaceOf(const std::string& path) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return failErrno("statvfs " + path, errno);
  // f_frsize is the unit of the block counts, and f_bsize is used where it reads zero. Example:
  // 1000 available blocks of 4096 bytes give 4096000 free bytes.
  const auto unit = static_cast<int64_t>(st.f_frsize != 0 ? st.f_frsize : st.f_bsize);
  return VolumeSpace{static_cast<int64_t>(st.f_bavail) * unit, static_cast<int64_t>(st.f_blocks) * unit};
}

Result<std::string> ProgramDir() {
  std::error_code ec;
  // On Linux, /proc/self/exe links to the running executable; its parent is the program's folder.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return failErrno("program path", ec.value());
  return ToUtf8(exe.parent_path());
}

// POSIX calls take path bytes as they are, so the UTF-8 path already is the narrow one.
Result<std::string> NarrowPath(const std::string& path) { return path; }

}  // namespace kestrune::file
