// Capture costs on a desktop-like 1920x1080 frame, each beside its physical
// reference:
//   downsample           vs one plain read pass over the same 8 MB
//   a tick that stores   vs a bare TurboJPEG encode + a bare sqlite3 insert
//   a tick with no change vs downsample alone
// Ticks run through the real loop (scripted screen, manual ticker, a real
// database in a temp dir). Prints medians of processor time in milliseconds
// and the ratios.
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
#include "capture/testing/clock.h"
#include "capture/frame.h"
#include "capture/jpeg.h"
#include "capture_frames.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "platform/fake/desktop.h"

using namespace kestrune;
using namespace std::chrono;

namespace {

constexpr int kW = 1920, kH = 1080;
constexpr int kRounds = 31;

// Times each of several bodies once per round, side by side, so that a busy
// machine slows them alike; reports the median of each in milliseconds of
// the thread's processor time.
// A body either is timed from outside or reports its own time (a tick: the
// loop's own handling time, without the hand-over between threads).
struct Body {
  Body(std::function<void()> r, std::function<double()> own = {}) : run(std::move(r)), ownMs(std::move(own)) {}
  template <class F>
  Body(F f) : run(std::move(f)) {}
  std::function<void()> run;
  std::function<double()> ownMs;
};

std::vector<double> medians(const std::vector<Body>& bodies, const std::function<void()>& beforeRound = {}) {
  std::vector<std::vector<double>> ms(bodies.size());
  for (int r = 0; r < kRounds; ++r) {
    if (beforeRound) beforeRound();
    for (size_t i = 0; i < bodies.size(); ++i) {
      auto t0 = capture::ThreadCpuTime();
      bodies[i].run();
      double took = duration<double, std::milli>(capture::ThreadCpuTime() - t0).count();
      ms[i].push_back(bodies[i].ownMs ? bodies[i].ownMs() : took);
    }
  }
  std::vector<double> out;
  for (auto& v : ms) {
    std::sort(v.begin(), v.end());
    out.push_back(v[v.size() / 2]);
  }
  return out;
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
  Body tickBody() {
    return {[this] { tick(); }, [this] { return duration<double, std::milli>(ticker.LastTickHandling()).count(); }};
  }

  std::filesystem::path dir;
  platform::fake::FakeScreen screen;
  platform::fake::FakeDesktop desktop;
  capture::ManualClock clock{NowMs()};
  capture::ManualTicker ticker;
  capture::Deps deps{screen, desktop, clock, ticker};
  Chan<bool> pause;
  Chan<Signal> quit;
  Chan<config::Config> configs;
  TimePoint t = NowMs();
  std::thread thread;
};

// A bare sqlite3 database with the same table and index as recorder.db.
struct BareDb {
  BareDb() : dir(tempDir("kestrune-bench-sqlite")) {
    sqlite3_open((dir / "bare.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE s(id INTEGER PRIMARY KEY, session_id INTEGER, captured_at INTEGER, window_title TEXT,"
                 " process_name TEXT, monitor_count INTEGER, width INTEGER, height INTEGER, jpeg_data BLOB NOT NULL);"
                 "CREATE INDEX s_time ON s(captured_at);",
                 nullptr, nullptr, nullptr);
  }
  ~BareDb() {
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
  }
  void insert(const std::vector<unsigned char>& jpeg) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO s(session_id, captured_at, window_title, process_name, monitor_count, width,"
                       " height, jpeg_data) VALUES(1, ?, 'Bericht.txt - Editor', 'notepad.exe', 1, 1920, 1080, ?)",
                       -1, &st, nullptr);
    sqlite3_bind_int64(st, 1, ++n);
    sqlite3_bind_blob(st, 2, jpeg.data(), static_cast<int>(jpeg.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
  std::filesystem::path dir;
  sqlite3* db = nullptr;
  int64_t n = 0;
};

std::vector<unsigned char> bareEncode(tjhandle tj, const platform::Frame& f) {
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, f.rgba.data(), f.width, f.width * 4, f.height, TJPF_RGBX, &buf, &size, TJSAMP_420, 50, 0);
  std::vector<unsigned char> out(buf, buf + size);
  tjFree(buf);
  return out;
}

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

  // The memory-bandwidth floor: one pass reading every word of the frame.
  auto read = [&] {
    const auto* p = reinterpret_cast<const uint64_t*>(a.rgba.data());
    uint64_t s = 0;
    for (size_t i = 0; i < a.rgba.size() / 8; ++i) s += p[i];
    sink = s;
  };
  auto down = [&] { sink = capture::downsample(a, 64, 64).size(); };
  auto m = medians({{read}, {down}});
  std::printf("downsample 1920x1080:   %7.3f ms   one read pass %7.3f ms   ratio %.2f\n", m[1], m[0], m[1] / m[0]);

  Rig rig(benchConfig());
  tjhandle tj = tjInitCompress();
  BareDb bare;
  std::vector<unsigned char> jpeg = bareEncode(tj, a);
  bool flip = false;
  auto session = db::NewSession("bench");
  m = medians({rig.tickBody(),
               {[&] { jpeg = bareEncode(tj, flip ? a : b); }},
               {[&] { bare.insert(jpeg); }},
               {[&] { sink = capture::EncodeJPEG(flip ? a : b, 50)->size(); }},
               {[&] {
                 sink = db::Insert({.SessionID = *session, .CapturedAt = NowMs(), .WindowTitle = "Bericht.txt - Editor",
                                    .ProcessName = "notepad.exe", .Width = kW, .Height = kH, .Jpeg = jpeg})
                            .has_value();
               }},
               {down}},
              [&] {
                flip = !flip;
                rig.screen.SetFrame(0, flip ? a : b);
              });
  tjDestroy(tj);
  if (eventlog::Entries().back().Msg.rfind("Mon 0: ", 0) != 0) std::fprintf(stderr, "warning: tick did not store\n");
  std::printf("tick that stores (q50): %7.3f ms   bare encode %7.3f + insert %7.3f ms (%zu KB)   ratio %.2f\n", m[0],
              m[1], m[2], jpeg.size() / 1024, m[0] / (m[1] + m[2]));
  std::printf("  our parts: EncodeJPEG %.3f ms, db::Insert %.3f ms, downsample %.3f ms\n", m[3], m[4], m[5]);

  auto grab = [&] {
    platform::Frame f;
    rig.screen.Grab({0, 0, kW, kH}, f);
    sink = f.rgba.size();
  };
  m = medians({rig.tickBody(), {down}, {grab}});
  if (eventlog::Entries().back().Msg.rfind("Mon 0: keine Aenderung", 0) != 0)
    std::fprintf(stderr, "warning: static tick was not a no-change tick\n");
  std::printf("tick without change:    %7.3f ms   downsample %7.3f ms   ratio %.2f\n", m[0], m[1], m[0] / m[1]);
  std::printf("  the scripted grab (a copy into a fresh frame) takes %.3f ms of it; without it the ratio is %.2f\n",
              m[2], (m[0] - m[2]) / m[1]);
  return 0;
}
