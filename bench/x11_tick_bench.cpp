// A capture tick on the X display, through the real loop with the real
// screen (two monitors on the virtual desktop), beside its physical
// reference: grabbing every monitor through XShm images kept between runs
// and building each one's 64x64 grey thumbnail straight from the BGRX
// pixels, with nothing else. Also a tick that stores (both monitors changed,
// JPEG quality 50, a real database). Processor time of the loop's thread,
// medians; the ratio above 1 is how much dearer the tick is.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "capture/testing/clock.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "platform/fake/desktop.h"
#include "platform/desktop.h"
#include "platform/screen.h"
#include "platform/x11/xlib.h"
#include "platform/x11_testwin.h"

using namespace kestrune;
using namespace std::chrono;

namespace {

constexpr int kRounds = 31;
volatile float sink;

// The reference: one kept shared image per monitor, grabbed and reduced.
class Reference {
 public:
  explicit Reference(const std::vector<platform::Rect>& monitors) : dpy_(XOpenDisplay(nullptr)), rects_(monitors) {
    ::Screen* s = DefaultScreenOfDisplay(dpy_);
    mem_.reserve(rects_.size());  // each image points at its segment info: no moves
    for (const auto& r : rects_) {
      auto& m = mem_.emplace_back();
      m.info.shmid = -1;
      m.img = XShmCreateImage(dpy_, DefaultVisualOfScreen(s), DefaultDepthOfScreen(s), ZPixmap, nullptr, &m.info,
                              r.width, r.height);
      m.info.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(m.img->bytes_per_line) * r.height, IPC_CREAT | 0600);
      m.info.shmaddr = m.img->data = static_cast<char*>(shmat(m.info.shmid, nullptr, 0));
      XShmAttach(dpy_, &m.info);
      XSync(dpy_, False);  // attached before the segment is marked for removal
      shmctl(m.info.shmid, IPC_RMID, nullptr);
    }
  }
  void run() {
    for (size_t i = 0; i < rects_.size(); ++i) {
      const auto& r = rects_[i];
      XShmGetImage(dpy_, DefaultRootWindow(dpy_), mem_[i].img, r.x, r.y, AllPlanes);
      std::vector<float> acc(64 * 64, 0.0f);
      std::vector<int> cellX(static_cast<size_t>(r.width));
      for (int x = 0; x < r.width; ++x) cellX[x] = x * 64 / r.width;
      for (int y = 0; y < r.height; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(mem_[i].img->data) +
                          static_cast<size_t>(y) * mem_[i].img->bytes_per_line;
        float* cells = acc.data() + (y * 64 / r.height) * 64;
        for (int x = 0; x < r.width; ++x) {
          const uint8_t* p = row + x * 4;
          cells[cellX[x]] += 0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0];
        }
      }
      sink = acc[0];
    }
  }

 private:
  struct Mem {
    XImage* img = nullptr;
    XShmSegmentInfo info{};
  };
  Display* dpy_;
  std::vector<platform::Rect> rects_;
  std::vector<Mem> mem_;
};

struct Rig {
  Rig(platform::Screen& screen, config::Config cfg)
      : dir(std::filesystem::temp_directory_path() / ("kestrune-bench-x11tick-" + std::to_string(::getpid()))),
        deps{screen, desktop, clock, ticker} {
    std::filesystem::remove_all(dir);
    if (!db::Open(dir.string())) std::abort();
    desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
    thread = std::thread([this, cfg] {
      capture::Run(pause, quit, configs, [](int64_t, bool) { (void)db::Stats(); }, cfg, deps);
    });
    ticker.AwaitStart();
  }
  ~Rig() {
    quit.send(Signal{});
    thread.join();
    db::Close();
    std::filesystem::remove_all(dir);
  }
  double tick() {
    t += 2s;
    ticker.Tick(t);
    return duration<double, std::milli>(ticker.LastTickHandling()).count();
  }

  std::filesystem::path dir;
  platform::fake::FakeDesktop desktop;
  capture::ManualClock clock{NowMs()};
  capture::ManualTicker ticker;
  capture::Deps deps;
  Chan<bool> pause;
  Chan<Signal> quit;
  Chan<config::Config> configs;
  TimePoint t = NowMs();
  std::thread thread;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double cpuMs(const std::function<void()>& f) {
  const auto t0 = capture::ThreadCpuTime();
  f();
  return duration<double, std::milli>(capture::ThreadCpuTime() - t0).count();
}

config::Config benchConfig(double threshold) {
  config::Config c = config::Default();
  c.ChangeThreshold = threshold;
  c.JpegQuality = 50;
  c.ScaleFactor = 1.0;
  c.IdleTimeoutMinutes = 0;
  c.StitchMonitors = false;
  return c;
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::printf("x11_tick_bench: DISPLAY is not set; skipped\n");
    return 0;
  }
  auto screen = platform::NewScreen();
  if (!screen) return 1;
  std::vector<platform::Rect> monitors;
  for (int i = 0; i < (*screen)->NumDisplays(); ++i) monitors.push_back((*screen)->DisplayBounds(i));
  // Something to look at on both monitors.
  platform::testing::TestWindow left(100, 100, 1200, 800, 0xE0E0E0, true), right(2000, 100, 1000, 700, 0x3050A0, true);
  for (int i = 0; i < 60; ++i) {
    left.addPatch(20 + (i % 6) * 190, 30 + (i / 6) * 75, 170, 12, 0x202020 + i * 0x030201);
    right.addPatch(10 + (i % 5) * 190, 20 + (i / 5) * 55, 150, 30, 0xF0C040 - i * 0x010203);
  }
  left.show();
  right.show();
  std::this_thread::sleep_for(500ms);

  Reference ref(monitors);
  {
    Rig rig(**screen, benchConfig(4));
    rig.tick();  // the first tick stores; the desktop does not change afterwards
    std::vector<double> tick, reference;
    for (int r = 0; r < kRounds; ++r) {
      tick.push_back(rig.tick());
      reference.push_back(cpuMs([&] { ref.run(); }));
    }
    const auto last = eventlog::Entries().back().Msg;
    if (last.find("keine Aenderung") == std::string::npos) std::fprintf(stderr, "warning: last tick: %s\n", last.c_str());
    std::printf("unchanged tick, %zu monitors: %.2f ms cpu; reference (kept XShm + thumbnails) %.2f ms; RATIO %.2f\n",
                monitors.size(), median(tick), median(reference), median(tick) / median(reference));
  }
  {
    Rig rig(**screen, benchConfig(0));
    std::vector<double> tick, reference;
    for (int r = 0; r < 15; ++r) {
      tick.push_back(rig.tick());
      reference.push_back(cpuMs([&] { ref.run(); }));
    }
    std::printf("stored tick (q50, %zu JPEGs, empty database): %.2f ms cpu; reference %.2f ms; RATIO %.2f\n",
                monitors.size(), median(tick), median(reference), median(tick) / median(reference));
    // What every stored tick adds for a storage limit: the running totals.
    std::vector<double> totals;
    for (int r = 0; r < kRounds; ++r) totals.push_back(cpuMs([] { (void)db::Stats(); }));
    std::printf("storage-limit check after a stored tick (running totals): %.3f ms cpu; RATIO to reference %.3f\n",
                median(totals), median(totals) / median(reference));
  }
  {
    // Every recording tick now asks for the foreground window before it
    // grabs; wall time, since most of it is the round trips to the server.
    auto desktop = platform::NewDesktop();
    std::vector<double> ask, reference;
    for (int r = 0; r < kRounds; ++r) {
      const auto t0 = steady_clock::now();
      const auto w = desktop->ActiveWindowInfo();
      ask.push_back(duration<double, std::milli>(steady_clock::now() - t0).count());
      sink = static_cast<float>(w.title.size());
      const auto t1 = steady_clock::now();
      ref.run();
      reference.push_back(duration<double, std::milli>(steady_clock::now() - t1).count());
    }
    std::printf("foreground window query per tick: %.3f ms wall; reference (grab + thumbnails) %.2f ms; RATIO %.3f\n",
                median(ask), median(reference), median(ask) / median(reference));
  }
  return 0;
}
