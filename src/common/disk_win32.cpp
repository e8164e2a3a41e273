/*
 * Reports volume space and performs no-replace renames on Windows. Both convert their UTF-8 paths
 * to UTF-16 first and return a failed conversion wrapped with the path. Then they call the wide
 * API and turn its failure into an Error through lastError.
 */
#include <windows.h>

#include <string>

#include "common/disk.h"
#include "common/utf16.h"

namespace kestrune {

namespace {

Error lastError(const std::string& context) {
  const DWORD code = GetLastError();
  // Both "exists" codes map to AlreadyExists, so callers test the kind rather than the number; all
  // other codes are Io, with the raw code kept.
  const ErrorKind kind =
      code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS ? ErrorKind::AlreadyExists : ErrorKind::Io;
  return Error(context + ": Windows-Fehler " + std::to_string(code), kind, static_cast<int>(code));
}

}  // namespace

Result<VolumeSpace> SpaceOf(const std::string& path) {
  auto w = Utf8ToUtf16<wchar_t>(path);
  if (!w) return fail(Error::wrap("space " + path, w.error()));
  ULARGE_INTEGER avail{}, total{};
  if (!GetDiskFreeSpaceExW(w->c_str(), &avail, &total, nullptr)) return fail(lastError("space " + path));
  // avail is the free space open to the calling user; the volume's total free bytes are not asked
  // for.
  return VolumeSpace{static_cast<int64_t>(avail.QuadPart), static_cast<int64_t>(total.QuadPart)};
}

Status RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails.
  auto wfrom = Utf8ToUtf16<wchar_t>(from);
  auto wto = Utf8ToUtf16<wchar_t>(to);
  if (!wfrom) return fail(Error::wrap("rename " + from, wfrom.error()));
  if (!wto) return fail(Error::wrap("rename " + to, wto.error()));
  // MOVEFILE_WRITE_THROUGH makes the call return only after the move has been flushed to disk.
  if (!MoveFileExW(wfrom->c_str(), wto->c_str(), MOVEFILE_WRITE_THROUGH)) {
    return fail(lastError("rename " + from + " " + to));
  }
  return {};
}

}  // namespace kestrune
