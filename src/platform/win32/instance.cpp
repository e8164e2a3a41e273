// One instance per logon session: a named mutex in the session's namespace.
#include "platform/instance.h"
#include "platform/win32/windows.h"

namespace kestrune::platform {

namespace {
// Kept for the whole run and never closed: Windows releases it with the process.
HANDLE instanceMutex = nullptr;
}  // namespace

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

}  // namespace kestrune::platform
