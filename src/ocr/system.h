// What the worker asks of the operating system: its own priority, the power
// source, the machine's load and the return of freed memory. One file per
// system, chosen by the build.
#pragma once

#include <cstdint>

namespace kestrune::ocr {

// The calling thread runs only when nothing else wants the processor.
void LowerThreadPriority();

// A thread as the system names it, taken on that thread; 0 for none.
int64_t CurrentThreadId();
// Lets a thread lowered by LowerThreadPriority run as others do again, so
// that a stop never waits for idle time a busy machine does not have (the
// engine's start cannot be interrupted). Best effort.
void RestoreThreadPriority(int64_t threadId);

// True while the machine runs on its battery.
bool OnBattery();

// The processor time of the whole machine since boot, all cores summed.
struct CpuTimes {
  uint64_t busy = 0, total = 0;
};
CpuTimes SystemCpu();

// Hands memory freed by the engine back to the system.
void ReturnMemory();

// The share of the machine's processor time that was busy between two
// readings (0..1); 0 when no time passed.
inline double BusyShare(const CpuTimes& before, const CpuTimes& after) {
  if (after.total <= before.total || after.busy < before.busy) return 0;
  return static_cast<double>(after.busy - before.busy) / static_cast<double>(after.total - before.total);
}

}  // namespace kestrune::ocr
