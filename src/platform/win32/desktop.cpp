// The foreground window's title and process, and the time since the last
// input, from user32 and kernel32.
#include <algorithm>
#include <vector>

#include "platform/desktop.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

void InitThreads() {}

namespace {

static_assert(sizeof(LASTINPUTINFO) == 8);
static_assert(PROCESS_QUERY_LIMITED_INFORMATION == 0x1000);

// A title longer than this is read only this far (a window could claim any
// length).
constexpr int kMaxTitleUnits = 16 * 1024;

class Win32Desktop final : public Desktop {
 public:
  WindowInfo ActiveWindowInfo() override {
    WindowInfo info;
    HWND hwnd = GetForegroundWindow();
    if (!hwnd) return info;
    // Whole, for the exclusions to see its end; the store cuts it. An
    // unreadable title stays empty.
    const int length = std::clamp(GetWindowTextLengthW(hwnd), 0, kMaxTitleUnits);
    std::vector<wchar_t> buf(static_cast<size_t>(length) + 2, L'\0');
    GetWindowTextW(hwnd, buf.data(), static_cast<int>(buf.size()));
    info.title = win32::toUtf8(buf.data(), buf.size());

    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == 0) return info;
    info.own = pid == GetCurrentProcessId();
    info.pid = pid;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return info;
    wchar_t path[kTextUnits] = {};
    DWORD size = kTextUnits;
    if (QueryFullProcessImageNameW(process, 0, path, &size)) {
      info.process = pathBaseName(win32::toUtf8(path, size));
    }
    CloseHandle(process);
    return info;
  }

  uint32_t IdleMs() override {
    LASTINPUTINFO last{};
    last.cbSize = sizeof last;
    GetLastInputInfo(&last);
    return ticksSince(GetTickCount(), last.dwTime);
  }
};

}  // namespace

std::string OwnProcessName() {
  wchar_t buf[kTextUnits] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buf, kTextUnits);
  if (n == 0 || n >= kTextUnits) return {};
  return pathBaseName(win32::toUtf8(buf, n));
}

std::unique_ptr<Desktop> NewDesktop() { return std::make_unique<Win32Desktop>(); }

}  // namespace kestrune::platform
