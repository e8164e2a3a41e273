// The worker's view of the system on Linux.
#include "ocr/system.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>

namespace kestrune::ocr {
namespace {

// The priority is lowered and read back on a separate thread, whose kernel id from SYS_gettid lets
// getpriority report that thread's nice value. Either SCHED_IDLE or nice 19 passes.
TEST(System, TheLoweredThreadRunsAtIdlePriorityAndTheOthersDoNot) {
  int policy = -1, nice = 0;
  std::thread([&] {
    LowerThreadPriority();
    sched_param p{};
    pthread_getschedparam(pthread_self(), &policy, &p);
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  }).join();
  EXPECT_TRUE(policy == SCHED_IDLE || nice == 19) << policy << " " << nice;
  sched_param p{};
  int own = -1;
  pthread_getschedparam(pthread_self(), &own, &p);
  EXPECT_EQ(own, SCHED_OTHER) << "only the calling thread";
}

// From {100, 400} to {150, 600}, the busy time grew by 50 out of 200: 0.25. No change in total, or
// busy time going down, gives 0.
TEST(System, BusyShareBetweenTwoReadings) {
  struct Case {
    CpuTimes before, after;
    double share;
  } cases[] = {{{100, 400}, {150, 600}, 0.25}, {{0, 0}, {0, 0}, 0}, {{10, 100}, {10, 100}, 0}, {{50, 100}, {40, 200}, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(BusyShare(c.before, c.after), c.share);
  // A live reading: busy time can never exceed the total.
  const CpuTimes a = SystemCpu();
  EXPECT_GT(a.total, 0u);
  EXPECT_LE(a.busy, a.total);
}

}  // namespace
}  // namespace kestrune::ocr
