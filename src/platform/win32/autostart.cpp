// Start at login through the value "Kestrune" under the user's Run key,
// holding the quoted path of the executable; the folder it was set up from
// is kept beside, under HKCU\Software\Kestrune, for EnterStartDirectory.
#include <cwchar>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "platform/autostart.h"
#include "platform/win32/windows.h"

namespace kestrune::platform::autostart {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValue[] = L"Kestrune";
// The working directory for a start at login.
constexpr wchar_t kOwnKey[] = L"Software\\Kestrune";
constexpr wchar_t kStartDirectory[] = L"StartDirectory";

// Asks the system for the message text of code; trailing newlines and spaces are trimmed, giving
// "what: text (code)". If no text is found, n is 0 and the text part is empty.
Error systemError(std::string_view what, LONG code) {
  wchar_t buf[256] = {};
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, buf, static_cast<DWORD>(std::size(buf)), nullptr);
  std::string text = win32::toUtf8(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return Error(fmt::format("{}: {} ({})", what, text, code));
}

Result<std::string> ownExe() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return fail(systemError("Programmpfad", static_cast<LONG>(GetLastError())));
    // n equal to the buffer size means the path was cut off: the buffer doubles (260, 520, ...)
    // and the call repeats.
    if (n < buf.size()) {
      // The start at login runs this path: a lone surrogate must not turn it
      // into the name of another file.
      auto path = Utf16ToUtf8<wchar_t>(std::wstring_view(buf.data(), n));
      if (!path) return fail(Error::wrap("Programmpfad", path.error()));
      return path;
    }
    buf.resize(buf.size() * 2);
  }
}

std::wstring currentDirectory() {
  // Asked with size 0, the call returns the length including the terminator; the second call
  // returns it without, so got < n on success.
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring dir(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, dir.data());
  // If the directory grew between the two calls, got is not below n and the result is empty.
  dir.resize(got < n ? got : 0);
  return dir;
}

std::wstring withoutSlash(std::wstring s) {
  while (s.size() > 3 && (s.back() == L'\\' || s.back() == L'/')) s.pop_back();
  return s;
}

bool sameFolder(const std::wstring& a, const wchar_t* b, UINT n) {
  // A length of 0 (folder unknown or too long for the buffer) never matches.
  if (n == 0) return false;
  return CompareStringOrdinal(withoutSlash(a).c_str(), -1, withoutSlash(std::wstring(b, n)).c_str(), -1, TRUE) ==
         CSTR_EQUAL;
}

std::wstring registryText(HKEY root, const wchar_t* key, const wchar_t* value) {
  DWORD bytes = 0;
  // bytes includes the terminator; the second call reads into a buffer of that size.
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS || bytes == 0) return {};
  std::wstring text(bytes / sizeof(wchar_t), L'\0');
  if (RegGetValueW(root, key, value, RRF_RT_REG_SZ, nullptr, text.data(), &bytes) != ERROR_SUCCESS) return {};
  // Cuts the text at its first null, dropping the terminator.
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

}  // namespace

void EnterStartDirectory() {
  const std::wstring cwd = currentDirectory();
  wchar_t system[MAX_PATH], windows[MAX_PATH];
  const UINT ns = GetSystemDirectoryW(system, MAX_PATH);
  const UINT nw = GetWindowsDirectoryW(windows, MAX_PATH);
  // Only a start whose working directory is the system or Windows folder is moved; any other
  // directory is kept.
  if (cwd.empty() || !(sameFolder(cwd, system, ns < MAX_PATH ? ns : 0) ||
                       sameFolder(cwd, windows, nw < MAX_PATH ? nw : 0))) {
    return;
  }
  std::wstring dir = registryText(HKEY_CURRENT_USER, kOwnKey, kStartDirectory);
  // Without a stored folder the fallback is %LOCALAPPDATA%\Kestrune, created if needed; a folder
  // that already exists is fine.
  if (dir.empty()) {
    wchar_t local[MAX_PATH];
    const DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    // n at or above MAX_PATH means the variable did not fit the buffer.
    if (n == 0 || n >= MAX_PATH) return;
    dir = std::wstring(local, n) + L"\\Kestrune";
    CreateDirectoryW(dir.c_str(), nullptr);
  }
  SetCurrentDirectoryW(dir.c_str());
}

std::string Where() { return "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrune"; }

// The quotes keep a path with spaces as one program name.
std::string Command(std::string_view exe) { return fmt::format("\"{}\"", exe); }

Result<bool> Enabled() {
  DWORD type = 0;
  // Only the value's existence is checked, plain or expandable text, without reading its data.
  const LONG rc = RegGetValueW(HKEY_CURRENT_USER, kRunKey, kValue, RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ |
                               RRF_NOEXPAND, &type, nullptr, nullptr);
  if (rc == ERROR_SUCCESS) return true;
  if (rc == ERROR_FILE_NOT_FOUND) return false;
  return fail(systemError(Where(), rc));
}

Status Set(bool on) {
  if (!on) {
    const LONG rc = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kValue);
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kOwnKey, kStartDirectory);
    // A value that was already absent counts as success; the start-folder deletion's result is not
    // checked.
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) return {};
    return fail(systemError(Where(), rc));
  }
  auto exe = ownExe();
  if (!exe) return std::unexpected(exe.error());
  // Where this start was set up from: the start at login goes there.
  const std::wstring cwd = currentDirectory();
  // The start folder is written before the Run value, so a failure here leaves the Run value
  // unset.
  if (!cwd.empty()) {
    const LONG rc = RegSetKeyValueW(HKEY_CURRENT_USER, kOwnKey, kStartDirectory, REG_SZ, cwd.c_str(),
                                    static_cast<DWORD>((cwd.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) return fail(systemError("HKCU\\Software\\Kestrune", rc));
  }
  const std::wstring cmd = win32::toWide(Command(*exe));
  const LONG rc = RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kValue, REG_SZ, cmd.c_str(),
                                  static_cast<DWORD>((cmd.size() + 1) * sizeof(wchar_t)));
  if (rc != ERROR_SUCCESS) return fail(systemError(Where(), rc));
  return {};
}

}  // namespace kestrune::platform::autostart
