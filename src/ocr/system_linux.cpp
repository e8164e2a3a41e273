#include "ocr/system.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrune::ocr {

namespace {

std::string firstLine(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

}  // namespace

// SCHED_IDLE where allowed; else the thread's own nice value (per thread on
// Linux).
void LowerThreadPriority() {
  sched_param none{};
  if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0) return;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
}

int64_t CurrentThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

// Back from SCHED_IDLE; a nice value stays, as only a privileged process
// may lower it again.
void RestoreThreadPriority(int64_t threadId) {
  if (threadId <= 0) return;
  sched_param normal{};
  (void)sched_setscheduler(static_cast<pid_t>(threadId), SCHED_OTHER, &normal);
}

// On battery when a battery discharges, or when mains supplies exist and none
// is online. A machine without supplies (a desktop, a VM) is on mains.
bool OnBattery() {
  std::error_code ec;
  bool mains = false, mainsOnline = false;
  for (const auto& e : std::filesystem::directory_iterator("/sys/class/power_supply", ec)) {
    const std::string type = firstLine(e.path() / "type");
    if (type == "Battery" && firstLine(e.path() / "status") == "Discharging") return true;
    if (type == "Mains") {
      mains = true;
      mainsOnline = mainsOnline || firstLine(e.path() / "online") == "1";
    }
  }
  return mains && !mainsOnline;
}

CpuTimes SystemCpu() {
  std::ifstream in("/proc/stat");
  std::string cpu;
  uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
  if (!(in >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal) || cpu != "cpu") return {};
  const uint64_t busy = user + nice + system + irq + softirq + steal;
  return {busy, busy + idle + iowait};
}

void ReturnMemory() { malloc_trim(0); }

}  // namespace kestrune::ocr
