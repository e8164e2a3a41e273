// Runs the capture loop for many scripted ticks and reports the peak memory
// and the heap in use along the way: apart from the thumbnails (and the event
// log's bounded list) nothing may outlive a tick.
// Usage: capture_soak [ticks=10000] [width=1920] [height=1080] [changeEvery=100]
// Run it under valgrind or an ASan build to check for leaks.
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "capture/capture.h"
#include "capture/testing/clock.h"
#include "capture_frames.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "platform/fake/desktop.h"

using namespace kestrune;
using namespace std::chrono;

namespace {
size_t heapInUse() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
  return mallinfo2().uordblks;
#else
  return 0;
#endif
}
}  // namespace

int main(int argc, char** argv) {
  const int ticks = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int width = argc > 2 ? std::atoi(argv[2]) : 1920;
  const int height = argc > 3 ? std::atoi(argv[3]) : 1080;
  const int changeEvery = argc > 4 ? std::atoi(argv[4]) : 100;

  auto dir = std::filesystem::temp_directory_path() / ("kestrune-soak-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  if (!db::Open(dir.string())) return 1;

  const platform::Frame a = desktopFrame(width, height, 1), b = desktopFrame(width, height, 2);
  platform::fake::FakeScreen screen({{0, 0, width, height}, {width, 0, width, height}});
  screen.SetFrame(0, a);
  screen.SetFrame(1, a);
  platform::fake::FakeDesktop desktop;
  desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
  capture::ManualClock clock{NowMs()};
  capture::ManualTicker ticker;
  capture::Deps deps{screen, desktop, clock, ticker};
  Chan<bool> pause;
  Chan<Signal> quit;
  Chan<config::Config> configs;
  config::Config cfg = config::Default();
  cfg.IdleTimeoutMinutes = 0;
  std::thread loop([&] { capture::Run(pause, quit, configs, nullptr, cfg, deps); });
  ticker.AwaitStart();

  TimePoint t = NowMs();
  size_t heapAt1000 = 0;
  bool flip = false;
  for (int i = 1; i <= ticks; ++i) {
    if (i % changeEvery == 0) {
      flip = !flip;
      screen.SetFrame(1, flip ? b : a);
    }
    t += 2s;
    ticker.Tick(t);
    if (i == 1000) heapAt1000 = heapInUse();
  }
  const size_t heapAtEnd = heapInUse();
  quit.send(Signal{});
  loop.join();
  auto totals = db::Stats();
  db::Close();
  std::filesystem::remove_all(dir);

  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%d ticks of two %dx%d displays, %lld rows stored\n", ticks, width, height,
              totals ? static_cast<long long>(totals->Count) : -1LL);
  std::printf("peak RSS %.1f MB (two scripted source frames %.1f MB)\n", ru.ru_maxrss / 1024.0,
              2.0 * a.rgba.size() / (1 << 20));
  std::printf("heap in use after tick 1000: %zu bytes, after tick %d: %zu bytes\n", heapAt1000, ticks, heapAtEnd);
  return 0;
}
