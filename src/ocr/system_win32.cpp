#include "ocr/system.h"

#include <windows.h>

namespace kestrune::ocr {

void LowerThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE); }

int64_t CurrentThreadId() { return static_cast<int64_t>(GetCurrentThreadId()); }

void RestoreThreadPriority(int64_t threadId) {
  if (threadId <= 0) return;
  HANDLE t = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(threadId));
  if (t == nullptr) return;
  SetThreadPriority(t, THREAD_PRIORITY_NORMAL);
  CloseHandle(t);
}

bool OnBattery() {
  SYSTEM_POWER_STATUS s{};
  return GetSystemPowerStatus(&s) != 0 && s.ACLineStatus == 0;
}

CpuTimes SystemCpu() {
  FILETIME idle{}, kernel{}, user{};
  if (GetSystemTimes(&idle, &kernel, &user) == 0) return {};
  auto value = [](const FILETIME& f) { return (uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  // Kernel time includes the idle time.
  const uint64_t total = value(kernel) + value(user);
  return {total - value(idle), total};
}

// The heap gives large blocks back by itself.
void ReturnMemory() {}

}  // namespace kestrune::ocr
