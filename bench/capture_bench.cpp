// Capture costs on a desktop-like 1920x1080 frame, each beside its physical
// reference:
//   downsample           vs one plain read pass over the same 8 MB
//   a tick that stores   vs a bare TurboJPEG encode + a bare sqlite3 insert
//   a tick with no change vs downsample alone
// Ticks run through the real loop (scripted screen, manual ticker, a real
// database in a temp dir). Prints medians in milliseconds and the ratios.
#include <sqlite3.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

#include "capture/capture.h"
#include "capture/frame.h"
#include "capture_frames.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "platform/fake/desktop.h"

using namespace kestrune;
using namespace std::chrono;

namespace {

constexpr int kW = 1920, kH = 1080;

// Median of n timed runs, in milliseconds; `between` runs untimed before each.
double medianMs(int n, const std::function<void()>& body, const std::function<void()>& between = {}) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    if (between) between();
    auto t0 = steady_clock::now();
    body();
    ms.push_back(duration<double, std::milli>(steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

std::filesystem::path tempDir(const char* name) {
  auto p = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

volatile uint64_t sink;

// The capture loop on its own thread, driven tick by tick.
struct Rig {
  explicit Rig(config::Config cfg) : dir(tempDir("kestrune-bench-loop")) {
    if (!db::Open(dir.string())) std::abort();
    screen.SetDisplays({{0, 0, kW, kH}});
    thread = std::thread([this, cfg] { capture::Run(pause, quit, configs, nullptr, cfg, deps); });
    ticker.AwaitStart();
  }
  ~Rig() {
    quit.send(Signal{});
    thread.join();
    db::Close();
    std::filesystem::remove_all(dir);
  }
  void tick() {
    t += 2s;
    ticker.Tick(t);
  }

  std::filesystem::path dir;
  platform::fake::FakeScreen screen;
  platform::fake::FakeDesktop desktop;
  capture::ManualClock clock{NowMs()};
  capture::ManualTicker ticker;
  capture::Deps deps{screen, desktop, clock, ticker};
  Chan<Signal> pause, quit;
  Chan<config::Config> configs;
  TimePoint t = NowMs();
  std::thread thread;
};

config::Config benchConfig() {
  config::Config c = config::Default();
  c.ChangeThreshold = 4;
  c.JpegQuality = 50;
  c.ScaleFactor = 1.0;
  c.IdleTimeoutMinutes = 0;
  return c;
}

}  // namespace

int main() {
  const platform::Frame a = desktopFrame(kW, kH, 1), b = desktopFrame(kW, kH, 2);
  const int runs = 31;

  // The memory-bandwidth floor: one pass reading every word of the frame.
  double readMs = medianMs(runs, [&] {
    const auto* p = reinterpret_cast<const uint64_t*>(a.rgba.data());
    uint64_t s = 0;
    for (size_t i = 0; i < a.rgba.size() / 8; ++i) s += p[i];
    sink = s;
  });
  double downMs = medianMs(runs, [&] { sink = capture::downsample(a, 64, 64).size(); });
  std::printf("downsample 1920x1080:        %7.3f ms   read pass %7.3f ms   ratio %.2f\n", downMs, readMs,
              downMs / readMs);

  // Bare references for a storing tick: TurboJPEG encode and a sqlite3 insert.
  std::vector<unsigned char> jpeg;
  tjhandle tj = tjInitCompress();
  double encMs = medianMs(runs, [&] {
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    tjCompress2(tj, a.rgba.data(), kW, kW * 4, kH, TJPF_RGBX, &buf, &size, TJSAMP_420, 50, 0);
    jpeg.assign(buf, buf + size);
    tjFree(buf);
  });
  tjDestroy(tj);
  auto sqlDir = tempDir("kestrune-bench-sqlite");
  sqlite3* sdb = nullptr;
  sqlite3_open((sqlDir / "bare.db").c_str(), &sdb);
  sqlite3_exec(sdb,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE s(id INTEGER PRIMARY KEY, session_id INTEGER, captured_at INTEGER, window_title TEXT,"
               " process_name TEXT, monitor_count INTEGER, width INTEGER, height INTEGER, jpeg_data BLOB NOT NULL);"
               "CREATE INDEX s_time ON s(captured_at);",
               nullptr, nullptr, nullptr);
  int64_t n = 0;
  double insMs = medianMs(runs, [&] {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(sdb, "INSERT INTO s(session_id, captured_at, window_title, process_name, monitor_count, width,"
                            " height, jpeg_data) VALUES(1, ?, 'Bericht.txt - Editor', 'notepad.exe', 1, 1920, 1080, ?)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, ++n);
    sqlite3_bind_blob(st, 2, jpeg.data(), static_cast<int>(jpeg.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
  });
  sqlite3_close(sdb);
  std::filesystem::remove_all(sqlDir);

  double storeMs = 0, stillMs = 0, grabMs = 0;
  {
    Rig rig(benchConfig());
    bool flip = false;
    storeMs = medianMs(runs, [&] { rig.tick(); }, [&] {
      flip = !flip;
      rig.screen.SetFrame(0, flip ? a : b);
    });
    if (eventlog::Entries().back().Msg.rfind("Mon 0: ", 0) != 0) std::fprintf(stderr, "warning: tick did not store\n");
    stillMs = medianMs(runs, [&] { rig.tick(); });
    if (eventlog::Entries().back().Msg.rfind("Mon 0: keine Aenderung", 0) != 0)
      std::fprintf(stderr, "warning: static tick was not a no-change tick\n");
    grabMs = medianMs(runs, [&] {
      platform::Frame f;
      rig.screen.Grab({0, 0, kW, kH}, f);
      sink = f.rgba.size();
    });
  }
  std::printf("tick that stores (q50):      %7.3f ms   encode %7.3f + insert %7.3f ms (%zu KB)   ratio %.2f\n",
              storeMs, encMs, insMs, jpeg.size() / 1024, storeMs / (encMs + insMs));
  std::printf("tick without change:         %7.3f ms   downsample %7.3f ms   ratio %.2f\n", stillMs, downMs,
              stillMs / downMs);
  std::printf("  of which the scripted grab (copy into a fresh frame): %.3f ms; without it the ratio is %.2f\n",
              grabMs, (stillMs - grabMs) / downMs);
  return 0;
}
