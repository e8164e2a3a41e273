// One instance per logon session: a named mutex in the session's namespace.
// A later start asks the running one, through a registered window message
// to its hidden tray window, to open its window.
#include "platform/instance.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {
// Kept for the whole run and never closed: Windows releases it with the process.
HANDLE instanceMutex = nullptr;
}  // namespace

// Later starts post the tray's window a message: no thread of our own.
void StopServingOpenRequests() {}

bool AcquireSingleInstance() {
  if (instanceMutex) return true;
  HANDLE h = CreateMutexW(nullptr, TRUE, L"Local\\Kestrune_SingleInstance_v1");
  if (!h) return true;  // no guard: run anyway
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return false;
  }
  instanceMutex = h;
  return true;
}

void AskRunningInstanceToOpen() {
  const UINT msg = RegisterWindowMessageW(win32::toWide(kOpenRequestName).c_str());
  HWND tray = FindWindowW(L"KestruneTrayWindow", nullptr);
  if (msg == 0 || tray == nullptr) return;
  // The running instance may bring its window to the front: the user just
  // started the program.
  DWORD pid = 0;
  GetWindowThreadProcessId(tray, &pid);
  if (pid != 0) AllowSetForegroundWindow(pid);
  PostMessageW(tray, msg, 0, 0);
}

}  // namespace kestrune::platform
