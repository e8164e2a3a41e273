#include <windows.h>

#include <string>

#include "common/disk.h"

namespace kestrune {

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

Error lastError(const std::string& context) {
  const DWORD code = GetLastError();
  const ErrorKind kind =
      code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? ErrorKind::AlreadyExists : ErrorKind::Io;
  return Error(context + ": Windows-Fehler " + std::to_string(code), kind, static_cast<int>(code));
}

}  // namespace

Result<VolumeSpace> SpaceOf(const std::string& path) {
  ULARGE_INTEGER avail{}, total{};
  if (!GetDiskFreeSpaceExW(wide(path).c_str(), &avail, &total, nullptr)) return fail(lastError("space " + path));
  return VolumeSpace{static_cast<int64_t>(avail.QuadPart), static_cast<int64_t>(total.QuadPart)};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails.
  if (!MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return fail(lastError("rename " + from + " " + to));
  }
  return {};
}

}  // namespace kestrune
