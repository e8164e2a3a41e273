#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <algorithm>
#include <atomic>
#include <latch>
#include <limits>

#include "capture/capture.h"
#include "capture/testing/clock.h"
#include "capture/jpeg.h"
#include "db/db.h"
#include "db/retention.h"
#include "eventlog/eventlog.h"
#include "jpeg/decode.h"
#include "platform/fake/desktop.h"
#include "platform/fake/screen.h"
#include "state/state.h"
#include "support/poll.h"
#include "support/temp_dir.h"

namespace kestrune::capture {
namespace {

using namespace std::chrono;
using file::VolumeSpace;
using platform::Rect;
using platform::fake::FakeDesktop;
using platform::fake::FakeScreen;
using platform::fake::SolidFrame;

// Small displays keep the sanitizer build fast; the loop does not care.
const Rect kLeft{0, 0, 64, 48};
const Rect kRight{64, 0, 40, 32};

config::Config baseConfig() {
  config::Config c = config::Default();
  c.IntervalSeconds = 2;
  c.JpegQuality = 50;
  c.ChangeThreshold = 4;
  c.StitchMonitors = false;
  c.ScaleFactor = 1.0;
  c.IdleTimeoutMinutes = 0;
  c.ScheduleEnabled = false;
  return c;
}

// A volume whose free space the test sets; plenty unless told otherwise.
class FakeVolume : public Volume {
 public:
  Result<VolumeSpace> Space(const std::string& dir) override {
    std::lock_guard lk(mu_);
    asked_ = dir;
    if (fails_) return fail("statvfs: kaputt");
    return space_;
  }
  void Set(VolumeSpace v, bool fails = false) {
    std::lock_guard lk(mu_);
    space_ = v;
    fails_ = fails;
  }
  std::string Asked() {
    std::lock_guard lk(mu_);
    return asked_;
  }

 private:
  std::mutex mu_;
  VolumeSpace space_{int64_t{100} << 30, int64_t{500} << 30};
  bool fails_ = false;
  std::string asked_;
};

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    ASSERT_TRUE(db::Open(dbDir()));
    eventlog::ResetForTest();
    seen_ = 0;
    result_.reset();
    {
      std::lock_guard lk(mu_);
      statuses_.clear();
    }
    screen.SetDisplays({kLeft});
    screen.SetFrame(0, SolidFrame(64, 48, 128, 128, 128));
    desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
    clock.Set(t0);
  }

  void TearDown() override {
    stop();
    db::Close();
    eventlog::ResetForTest();
    dir_.reset();
  }

  std::string dbDir() const { return dir_->file("out"); }

  void start(config::Config c) {
    loop_ = std::thread([this, c] {
      result_ = capture::Run(pause, quit, configs, [this](int64_t n, bool p) { onStatus(n, p); }, c, deps);
    });
    ticker.AwaitStart();
  }

  // Ends the loop and returns what Run returned.
  Status stop() {
    if (loop_.joinable()) {
      quit.send(Signal{});
      loop_.join();
    }
    return result_.value_or(Status{});
  }

  void tick(TimePoint t) { ticker.Tick(t); }
  void tickAt(seconds s) { ticker.Tick(t0 + s); }

  void onStatus(int64_t n, bool p) {
    {
      std::lock_guard lk(mu_);
      statuses_.emplace_back(n, p);
    }
    cv_.notify_all();
  }
  std::vector<std::pair<int64_t, bool>> statuses() {
    std::lock_guard lk(mu_);
    return statuses_;
  }
  void awaitStatuses(size_t n) {
    std::unique_lock lk(mu_);
    cv_.wait(lk, [&] { return statuses_.size() >= n; });
  }

  // Messages recorded since the last call.
  std::vector<std::string> newMessages() {
    auto all = eventlog::Entries();
    std::vector<std::string> out;
    for (size_t i = seen_; i < all.size(); ++i) out.push_back(all[i].Msg);
    seen_ = all.size();
    return out;
  }

  std::vector<db::Screenshot> rows() {
    auto r = db::List();
    EXPECT_TRUE(r) << r.error().text();
    return r ? *r : std::vector<db::Screenshot>{};
  }

  // 2026-03-02 was a Monday.
  const TimePoint t0 = LocalMidnight(2026, 3, 2) + hours(10);
  const std::string session0 = FormatSessionName(t0);

  Chan<bool> pause;
  Chan<Signal> quit;
  Chan<config::Config> configs;
  FakeScreen screen;
  FakeDesktop desktop;
  ManualClock clock;
  ManualTicker ticker;
  FakeVolume volume;
  Deps deps{screen, desktop, clock, ticker, &volume};

  std::unique_ptr<TempDir> dir_;

 private:
  std::thread loop_;
  std::optional<Status> result_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::pair<int64_t, bool>> statuses_;
  size_t seen_ = 0;
};

using Messages = std::vector<std::string>;

// The cases run with the displays stitched and apart.
class LoopLayouts : public LoopTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Both, LoopLayouts, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "stitched" : "apart"; });

// The cases run while recording runs and while it is paused.
class LoopPausedOrNot : public LoopTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(Both, LoopPausedOrNot, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "paused" : "running"; });

TEST_F(LoopTest, StaticScreenStoresOnceThenOnlyReportsNoChange) {
  start(baseConfig());
  EXPECT_EQ(newMessages(), (Messages{"Sitzung gestartet: " + session0, "1 Monitor(e) aktiv, Intervall 2s"}));
  EXPECT_EQ(ticker.Period(), 2s);
  EXPECT_EQ(statuses(), (std::vector<std::pair<int64_t, bool>>{{0, false}}));

  tickAt(2s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: notepad.exe - Bericht.txt - Editor"});
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].SessionName, session0);
  EXPECT_EQ(r[0].CapturedAt, t0 + 2s);
  EXPECT_EQ(r[0].WindowTitle, "Bericht.txt - Editor");
  EXPECT_EQ(r[0].ProcessName, "notepad.exe");
  EXPECT_EQ(r[0].MonitorCount, 1);
  EXPECT_EQ(r[0].Width, 64);
  EXPECT_EQ(r[0].Height, 48);
  auto jpeg = db::LoadJPEG(r[0].ID);
  ASSERT_TRUE(jpeg);
  EXPECT_TRUE(kestrune::jpeg::Decode(*jpeg));

  for (auto s : {4s, 6s}) {
    tickAt(s);
    EXPECT_EQ(newMessages(), Messages{"Mon 0: keine Aenderung (RMSE 0.00)"});
  }
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(statuses(), (std::vector<std::pair<int64_t, bool>>{{0, false}, {1, false}}));
  // Asked once per recording tick, before the grab (an excluded window in
  // front must not be grabbed), and not again when the tick stores.
  EXPECT_EQ(desktop.WindowInfoCalls(), 3);

  // A change below the threshold still counts as none; at or above it stores.
  // One grey level more everywhere measures 1.
  screen.SetFrame(0, SolidFrame(64, 48, 129, 129, 129));
  tickAt(8s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: keine Aenderung (RMSE 1.00)"});
  screen.SetFrame(0, SolidFrame(64, 48, 200, 200, 200));
  tickAt(10s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: notepad.exe - Bericht.txt - Editor"});
  EXPECT_EQ(rows().size(), 2u);
  EXPECT_TRUE(stop());
}

// A few glyphs typed on a large display are stored; a cursor blinking after
// them is held back with its own line, and stored again a minute after the
// last shot.
TEST_F(LoopTest, TypedTextIsStoredABlinkingCursorOnceAMinute) {
  screen.SetDisplays({{0, 0, 1280, 720}});
  platform::Frame page = SolidFrame(1280, 720, 255, 255, 255);
  screen.SetFrame(0, page);
  start(baseConfig());
  tickAt(2s);
  newMessages();
  auto paint = [](platform::Frame& f, int x0, int w, uint8_t v) {
    for (int y = 300; y < 312; ++y)
      for (int x = x0; x < x0 + w; ++x) std::fill_n(f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4, 3, v);
  };
  paint(page, 100, 60, 20);  // a word
  screen.SetFrame(0, page);
  tickAt(4s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: notepad.exe - Bericht.txt - Editor"});

  platform::Frame blink = page;
  paint(blink, 166, 2, 0);
  int shots = 0;
  for (int s = 6; s <= 132; s += 2) {
    screen.SetFrame(0, s % 4 == 2 ? blink : page);
    tickAt(seconds(s));
    for (const std::string& m : newMessages()) {
      if (m == "Mon 0: notepad.exe - Bericht.txt - Editor") {
        ++shots;
      } else {
        EXPECT_TRUE(m.starts_with("Mon 0: nur wiederkehrende Aenderung (RMSE ") ||
                    m == "Mon 0: keine Aenderung (RMSE 0.00)") << m;
      }
    }
  }
  EXPECT_EQ(shots, 3) << "the first blink, then one a minute";
  EXPECT_EQ(rows().size(), 2u + 3u);
}

TEST_P(LoopLayouts, TwoDisplaysOneChanged) {
  const bool stitch = GetParam();
  screen.SetDisplays({kLeft, kRight});
  screen.SetFrame(0, SolidFrame(64, 48, 250, 250, 250));
  screen.SetFrame(1, SolidFrame(40, 32, 250, 250, 250));
  config::Config c = baseConfig();
  c.StitchMonitors = stitch;
  // Told of each stored row with the display it shows, for the text
  // recognition.
  std::mutex toldMu;
  std::vector<std::pair<int64_t, int>> told;
  deps.listeners.stored = [&](int64_t id, int display) {
    std::lock_guard lock(toldMu);
    told.emplace_back(id, display);
  };
  start(c);
  newMessages();
  tickAt(2s);
  newMessages();
  size_t before = rows().size();
  {
    std::lock_guard lock(toldMu);
    EXPECT_EQ(told.size(), before);
    told.clear();
  }

  screen.SetFrame(1, SolidFrame(40, 32, 200, 0, 0));
  clock.Set(t0 + 3s);  // the grab happens later than the tick fell due
  tickAt(4s);
  auto r = rows();
  r.erase(r.begin(), r.begin() + static_cast<long>(before));
  if (stitch) {
    EXPECT_EQ(newMessages(), (Messages{"Mon 0: keine Aenderung (RMSE 0.00)", "Gespeichert: notepad.exe - Bericht.txt - Editor"}));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].MonitorCount, 2);
    EXPECT_EQ(r[0].Width, 104);
    EXPECT_EQ(r[0].Height, 48);
    // Left display light, right display dark, the strip below it black.
    auto img = kestrune::jpeg::Decode(*db::LoadJPEG(r[0].ID));
    ASSERT_TRUE(img);
    auto red = [&](int x, int y) { return int(img->pixels[(static_cast<size_t>(y) * img->width + x) * 4]); };
    EXPECT_GT(red(10, 40), 240);
    EXPECT_GT(red(90, 10), 180);
    EXPECT_LT(red(90, 44), 10);
    std::lock_guard lock(toldMu);
    EXPECT_EQ(told, (std::vector<std::pair<int64_t, int>>{{r[0].ID, kAllDisplays}}));
  } else {
    EXPECT_EQ(newMessages(), (Messages{"Mon 0: keine Aenderung (RMSE 0.00)", "Mon 0: notepad.exe - Bericht.txt - Editor",
                                       "Mon 1: notepad.exe - Bericht.txt - Editor"}));
    ASSERT_EQ(r.size(), 2u);
    for (const auto& row : r) {
      EXPECT_EQ(row.MonitorCount, 1);
      EXPECT_EQ(row.CapturedAt, t0 + 4s);
      EXPECT_EQ(row.ProcessName, "notepad.exe");
    }
    EXPECT_EQ(r[0].Width, 64);
    EXPECT_EQ(r[1].Width, 40);
    std::lock_guard lock(toldMu);
    EXPECT_EQ(told, (std::vector<std::pair<int64_t, int>>{{r[0].ID, 0}, {r[1].ID, 1}}));
  }
  EXPECT_TRUE(stop());
}

TEST_F(LoopTest, ThresholdZeroStoresEveryTickWithoutComparing) {
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  start(c);
  newMessages();
  for (auto s : {2s, 4s, 6s}) {
    tickAt(s);
    EXPECT_EQ(newMessages(), Messages{"Mon 0: notepad.exe - Bericht.txt - Editor"});
  }
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(statuses().back(), (std::pair<int64_t, bool>{3, false}));
}

// Retention, a range deletion and a compaction give the connection back
// between their steps: a tick falls due in every such gap, and each of them
// is stored. Shots stored while a deletion runs are never part of it.
TEST_F(LoopTest, BulkDeletionsAndCompactionKeepEveryTick) {
  auto old = db::NewSession("2020-01-01_00-00-00");
  ASSERT_TRUE(old);
  const int64_t year2020 = ToUnixMs(LocalMidnight(2020, 1, 1));
  const int64_t year2021 = ToUnixMs(LocalMidnight(2021, 1, 1));
  std::vector<uint8_t> image(20000);
  for (int i = 0; i < 1200; ++i) {
    for (size_t j = 0; j < image.size(); j += 97) image[j] = static_cast<uint8_t>(i + j);
    ASSERT_TRUE(db::Insert({.SessionID = *old, .CapturedAt = FromUnixMs((i % 2 == 0 ? year2020 : year2021) + i),
                            .WindowTitle = "alt", .ProcessName = "p", .Width = 1, .Height = 1, .Jpeg = image}));
  }
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  start(c);
  int ticks = 0;
  db::SetBulkHookForTest([&] { tickAt(2s * ++ticks); });
  // The range also holds the ticks stored meanwhile; they are not deleted.
  auto ranged = db::DeleteRange(year2021, ToUnixMs(t0 + hours(1)));
  const int afterRange = ticks;
  auto retained = db::CleanupAt(LocalMidnight(2020, 6, 1), 30);
  const int afterRetention = ticks;
  auto compacted = db::Vacuum();
  db::SetBulkHookForTest(nullptr);
  EXPECT_TRUE(stop());

  ASSERT_TRUE(retained) << retained.error().text();
  ASSERT_TRUE(ranged) << ranged.error().text();
  ASSERT_TRUE(compacted) << compacted.error().text();
  EXPECT_EQ(*retained, 600);
  EXPECT_EQ(*ranged, 600);
  EXPECT_GE(afterRange, 2);
  EXPECT_GE(afterRetention - afterRange, 2);
  EXPECT_EQ(ticks - afterRetention, 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), static_cast<size_t>(ticks));
  for (int k = 0; k < ticks; ++k) EXPECT_EQ(r[k].CapturedAt, t0 + 2s * (k + 1)) << k;
  EXPECT_EQ(db::Stats()->Count, ticks);
}

// An excluded window in front: no grab at all, nothing stored, one line per
// episode naming the process (or "Fenstertitel", never the title). Another
// window in front records again at the next tick.
struct ExcludedCase {
  const char* name;
  const char* title;
  const char* process;
  const char* line;
};
// Long titles: the word or marker at the end, beyond the 511 units stored.
const std::string kLongTitle = std::string(505, 'x') + " \xc3\x9c" "berweisung";
const std::string kLongPrivate = std::string(500, 'y') + " - Google Chrome (Inkognito)";
class LoopExcluded : public LoopTest, public ::testing::WithParamInterface<ExcludedCase> {};
INSTANTIATE_TEST_SUITE_P(Windows, LoopExcluded, ::testing::Values(
    ExcludedCase{"by process", "Passwords.kdbx - KeePassXC", "KeePassXC.exe", "Ausgeschlossen: KeePassXC.exe"},
    ExcludedCase{"by title", "Kontoauszug \xc3\x9c" "BERWEISUNG", "soffice.bin", "Ausgeschlossen: Fenstertitel"},
    ExcludedCase{"private window", "Neuer Tab - Google Chrome (Inkognito)", "chrome", "Ausgeschlossen: chrome"},
    ExcludedCase{"word at the end of a long title", kLongTitle.c_str(), "soffice.bin", "Ausgeschlossen: Fenstertitel"},
    ExcludedCase{"private marker at the end of a long title", kLongPrivate.c_str(), "chrome",
                 "Ausgeschlossen: chrome"}),
                         [](const ::testing::TestParamInfo<ExcludedCase>& p) {
                           std::string name = p.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST_P(LoopExcluded, ExcludedWindowsAreNeverGrabbed) {
  const ExcludedCase& k = GetParam();
  screen.SetDisplays({kLeft, kRight});
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  c.ExcludeProcesses = {"keepassxc"};
  c.ExcludeTitles = {"\xc3\xbc" "berweisung"};
  start(c);
  newMessages();
  tickAt(2s);
  EXPECT_EQ(rows().size(), 2u);
  newMessages();

  desktop.SetWindow(k.title, k.process);
  const int grabs0 = screen.GrabCount(0), grabs1 = screen.GrabCount(1);
  for (auto t : {4s, 6s, 8s}) tickAt(t);
  EXPECT_EQ(screen.GrabCount(0), grabs0);
  EXPECT_EQ(screen.GrabCount(1), grabs1);
  EXPECT_EQ(newMessages(), Messages{k.line});
  EXPECT_EQ(rows().size(), 2u);

  desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
  tickAt(10s);
  EXPECT_EQ(newMessages(), (Messages{"Mon 0: notepad.exe - Bericht.txt - Editor",
                                     "Mon 1: notepad.exe - Bericht.txt - Editor"}));
  EXPECT_EQ(rows().size(), 4u);

  // Back in front: a new episode, a new line.
  desktop.SetWindow(k.title, k.process);
  tickAt(12s);
  EXPECT_EQ(newMessages(), Messages{k.line});
  EXPECT_EQ(rows().size(), 4u);
  EXPECT_EQ(state::LastForeground(), k.process);
  EXPECT_TRUE(stop());
}

// The same with the settings of a configuration change; and this program's
// own window in front is neither recorded nor offered for exclusion.
TEST_F(LoopTest, ExclusionsFollowTheConfigurationAndOwnWindowsAreNotNoted) {
  deps.self = "kestrune";
  start(baseConfig());
  desktop.SetWindow("Passwords - KeePassXC", "keepassxc");
  tickAt(2s);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(state::LastForeground(), "keepassxc");

  config::Config c = baseConfig();
  c.ExcludeProcesses = {"KEEPASSXC.EXE"};
  ticker.Deliver(configs, c);
  newMessages();
  const int grabs = screen.GrabCount(0);
  tickAt(4s);
  EXPECT_EQ(screen.GrabCount(0), grabs);
  EXPECT_EQ(newMessages(), Messages{"Ausgeschlossen: keepassxc"});

  desktop.SetWindow("Kestrune", "kestrune", true);
  tickAt(6s);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(state::LastForeground(), "keepassxc");
  EXPECT_TRUE(stop());
}

// A Chromium window whose title holds no marker: its accessible name is
// asked for, and an incognito one is kept out like any private window. Not
// asked when private windows may be recorded, nor for other programs.
TEST_F(LoopTest, IncognitoWindowsKnownOnlyByTheirAccessibleName) {
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  start(c);
  newMessages();
  desktop.SetWindow("Kontoauszug - Chromium", "chromium");
  desktop.SetAccessibleTitle("Kontoauszug - Chromium (Inkognito)");
  const int grabs = screen.GrabCount(0);
  tickAt(2s);
  tickAt(4s);
  EXPECT_EQ(screen.GrabCount(0), grabs);
  EXPECT_EQ(newMessages(), Messages{"Ausgeschlossen: chromium"});
  EXPECT_EQ(desktop.AccessibleTitleCalls(), 2);

  desktop.SetAccessibleTitle("Kontoauszug - Chromium");
  tickAt(6s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: chromium - Kontoauszug - Chromium"});

  desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
  tickAt(8s);
  EXPECT_EQ(desktop.AccessibleTitleCalls(), 3);
  c.ExcludePrivateWindows = false;
  ticker.Deliver(configs, c);
  desktop.SetWindow("Kontoauszug - Chromium", "chromium");
  desktop.SetAccessibleTitle("Kontoauszug - Chromium (Inkognito)");
  tickAt(10s);
  EXPECT_EQ(desktop.AccessibleTitleCalls(), 3);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_TRUE(stop());
}

// This program's own window in front (the gallery, say): the tick grabs,
// stores and logs nothing, whatever the screen shows and whatever the
// threshold, as long as it stays there. The next window in front is stored.
TEST_P(LoopLayouts, OwnWindowsInFrontAreNeverRecorded) {
  screen.SetDisplays({kLeft, kRight});
  config::Config c = baseConfig();
  c.StitchMonitors = GetParam();
  start(c);
  tickAt(2s);
  const size_t before = rows().size();
  ASSERT_GT(before, 0u);
  newMessages();

  auto t = 2s;
  for (double threshold : {4.0, 0.0}) {
    c.ChangeThreshold = threshold;
    ticker.Deliver(configs, c);
    newMessages();
    desktop.SetWindow("Kestrune", "kestrune", true);
    const int grabs = screen.GrabCount(0) + screen.GrabCount(1);
    const size_t statusCalls = statuses().size();
    for (int i = 1; i <= 5; ++i) {
      screen.SetFrame(0, SolidFrame(64, 48, static_cast<uint8_t>(40 * i), 0, 0));
      tickAt(t += 100s);
    }
    EXPECT_EQ(screen.GrabCount(0) + screen.GrabCount(1), grabs) << threshold;
    EXPECT_EQ(newMessages(), Messages{}) << threshold;
    EXPECT_EQ(rows().size(), before) << threshold;
    EXPECT_EQ(statuses().size(), statusCalls) << threshold;
    EXPECT_EQ(state::LastForeground(), "notepad.exe");
  }

  desktop.SetWindow("Bericht.txt - Editor", "notepad.exe");
  tickAt(t + 2s);
  EXPECT_EQ(rows().size(), before * 2);
  EXPECT_TRUE(stop());
}

// Above the storage limit after a stored tick, the oldest shots are deleted
// on a thread of their own: the loop stores a tick while the deletion runs,
// and the line tells how many went.
TEST_F(LoopTest, StorageBudgetDeletesTheOldestWithoutHoldingTheLoop) {
  auto old = db::NewSession("2020-01-01_00-00-00");
  ASSERT_TRUE(old);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(db::Insert({.SessionID = *old, .CapturedAt = t0 - hours(1) + seconds(i), .WindowTitle = "alt",
                            .ProcessName = "p", .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>(10000)}));
  }
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  c.StorageLimitGB = 0.5 / 1024;  // 512 KiB: 95 % of it is 498,073 bytes
  start(c);
  std::atomic<int> ticks = 0;
  std::latch firstHandled(1);  // one thread drives the ticker at a time
  db::SetBulkHookForTest([&] {
    firstHandled.wait();
    tickAt(2s * (2 + ticks++));
  });
  tickAt(2s);
  firstHandled.count_down();
  const std::string line = "Speicherlimit erreicht: 51 aelteste Screenshots geloescht";
  for (int i = 0; i < 2000; ++i) {
    auto all = eventlog::Entries();
    if (std::any_of(all.begin(), all.end(), [&](const eventlog::Entry& e) { return e.Msg == line; })) break;
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(stop());
  db::SetBulkHookForTest(nullptr);
  auto all = eventlog::Entries();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const eventlog::Entry& e) { return e.Msg == line; }), 1);
  EXPECT_EQ(ticks.load(), 1);
  const auto r = rows();
  ASSERT_EQ(r.size(), 49u + 2u) << "the tick during the deletion is stored";
  EXPECT_EQ(r[0].CapturedAt, t0 - hours(1) + 51s);
  EXPECT_EQ(r.back().CapturedAt, t0 + 4s);
  EXPECT_LE(db::Stats()->Bytes, StorageLimitBytes(c));
}

TEST_F(LoopTest, OneDisplayFailingAndComingBack) {
  screen.SetDisplays({kLeft, kRight});
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  start(c);
  newMessages();

  // A grab that fails once is retried after a pause and counts as fine.
  screen.Fail(1, 1);
  tickAt(2s);
  EXPECT_EQ(clock.Sleeps(), 1);
  EXPECT_EQ(newMessages(), (Messages{"Mon 0: notepad.exe - Bericht.txt - Editor", "Mon 1: notepad.exe - Bericht.txt - Editor"}));

  screen.Fail(1, -1, "BitBlt fehlgeschlagen");
  int grabs = screen.GrabCount(1);
  for (auto s : {4s, 6s, 8s}) {
    tickAt(s);
    Messages want{"Mon 0: notepad.exe - Bericht.txt - Editor"};
    if (s == 4s) want.insert(want.begin(), "Mon 1 nicht verfuegbar: BitBlt fehlgeschlagen");
    EXPECT_EQ(newMessages(), want);
  }
  EXPECT_EQ(screen.GrabCount(1) - grabs, 6) << "two tries per tick";

  screen.Recover(1);
  tickAt(10s);
  EXPECT_EQ(newMessages(), (Messages{"Mon 1 wieder verfuegbar", "Mon 0: notepad.exe - Bericht.txt - Editor",
                                     "Mon 1: notepad.exe - Bericht.txt - Editor"}));
  EXPECT_EQ(rows().size(), 2u + 3u + 2u);
}

TEST_F(LoopTest, AllDisplaysFailingBacksOffUpToThirtySeconds) {
  screen.SetDisplays({kLeft, kRight});
  start(baseConfig());
  newMessages();
  screen.Fail(0);
  screen.Fail(1);

  TimePoint t = t0 + 2s;
  tick(t);
  EXPECT_EQ(newMessages(), (Messages{"Mon 0 nicht verfuegbar: grab failed", "Mon 1 nicht verfuegbar: grab failed",
                                     "Kein Monitor erreichbar (#1) - warte 3s"}));
  for (int n = 2; n <= 11; ++n) {
    const auto wait = seconds(std::min(3 * (n - 1), 30));
    const int grabs = screen.GrabCount(0);
    tick(t + wait - 1ms);  // before the deadline: skipped in silence
    EXPECT_EQ(screen.GrabCount(0), grabs);
    EXPECT_EQ(newMessages(), Messages{});
    t += wait;
    tick(t);
    EXPECT_EQ(newMessages(),
              Messages{fmt::format("Kein Monitor erreichbar (#{}) - warte {}s", n, std::min(3 * n, 30))});
  }

  screen.Recover(1);
  t += 30s;
  tick(t);
  EXPECT_EQ(newMessages(), (Messages{"Mon 1 wieder verfuegbar", "Capture wiederhergestellt (1 Monitor(e))",
                                     "Mon 1: notepad.exe - Bericht.txt - Editor"}));
  // Recovered: the next tick is not held back.
  tick(t + 2s);
  EXPECT_EQ(newMessages(), Messages{"Mon 1: keine Aenderung (RMSE 0.00)"});
}

// The back-off is a wait on the steady clock: the wall clock set forward a
// day does not cut it short, and set back an hour it does not hold recording
// back once the wait is over.
TEST_F(LoopTest, BackOffWaitsOnTheSteadyClockWhateverTheWallClockDoes) {
  start(baseConfig());
  newMessages();
  screen.Fail(0);
  const Deadline s0 = SteadyAlike(t0);
  ticker.Tick(t0 + 2s, s0 + 2s);
  EXPECT_EQ(newMessages(),
            (Messages{"Mon 0 nicht verfuegbar: grab failed", "Kein Monitor erreichbar (#1) - warte 3s"}));

  const int grabs = screen.GrabCount(0);
  ticker.Tick(t0 + 24h + 4s, s0 + 4s);
  EXPECT_EQ(screen.GrabCount(0), grabs) << "a day forward on the wall clock ended the wait early";
  EXPECT_EQ(newMessages(), Messages{});

  screen.Recover(0);
  const TimePoint back = t0 - 1h + 6s;
  ticker.Tick(back, s0 + 6s);
  EXPECT_EQ(newMessages(), (Messages{"Mon 0 wieder verfuegbar", "Capture wiederhergestellt (1 Monitor(e))",
                                     "Mon 0: notepad.exe - Bericht.txt - Editor"}));
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].CapturedAt, back) << "the shot keeps the wall time of its tick";
}

// Below 500 MiB free, or 2 % of a small volume, nothing is stored: one line
// when it starts and one when space is back, silence in between.
TEST_F(LoopTest, LowSpaceOnTheOutputVolumeHoldsRecordingOnePairOfLinesPerEpisode) {
  constexpr int64_t MiB = int64_t{1} << 20;
  struct Case {
    VolumeSpace space;
    bool low;
  };
  for (const Case& c : {Case{{499 * MiB, 1000 * 1024 * MiB}, true}, Case{{500 * MiB, 1000 * 1024 * MiB}, false},
                        Case{{19 * MiB, 1000 * MiB}, true}, Case{{20 * MiB, 1000 * MiB}, false},
                        Case{{0, 64 * MiB}, true}}) {
    EXPECT_EQ(LowOnSpace(c.space), c.low) << c.space.free << " of " << c.space.total;
  }

  config::Config cfg = baseConfig();
  cfg.ChangeThreshold = 0;  // every recording tick stores
  start(cfg);
  newMessages();
  volume.Set({int64_t{3} << 19, 1000 * MiB});  // 1.5 MiB free, below 2 % of 1000 MiB
  for (int i = 1; i <= 3; ++i) tickAt(seconds(2 * i));
  EXPECT_EQ(newMessages(), Messages{"Speicherplatz knapp: 1.5 MB frei - Aufnahme angehalten"});
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(volume.Asked(), cfg.OutputDir);

  // A volume that cannot be asked does not hold recording back.
  volume.Set({}, true);
  tickAt(8s);
  EXPECT_EQ(newMessages(), Messages{"Mon 0: notepad.exe - Bericht.txt - Editor"});
  volume.Set({3 * MiB, 1000 * MiB});
  tickAt(10s);
  EXPECT_EQ(newMessages(), Messages{});

  volume.Set({40 * MiB, 1000 * MiB});
  tickAt(12s);
  tickAt(14s);
  EXPECT_EQ(newMessages(), (Messages{"Speicherplatz wieder verfuegbar", "Mon 0: notepad.exe - Bericht.txt - Editor",
                                     "Mon 0: notepad.exe - Bericht.txt - Editor"}));
  EXPECT_EQ(rows().size(), 3u);
}

TEST_P(LoopPausedOrNot, QuitWhileBackingOffOrPaused) {
  const bool paused = GetParam();
  start(baseConfig());
  if (paused) {
    ticker.Deliver(pause, true);
  } else {
    screen.Fail(0);
    tickAt(2s);
  }
  EXPECT_TRUE(stop()) << paused;
  EXPECT_FALSE(ticker.Running());
}

TEST_F(LoopTest, PauseAndResume) {
  start(baseConfig());
  newMessages();
  ticker.Deliver(pause, true);
  EXPECT_EQ(newMessages(), Messages{"Aufnahme pausiert"});
  ticker.Deliver(pause, true);  // the value, not a flip: still paused
  EXPECT_EQ(newMessages(), Messages{});
  const int grabs = screen.GrabCount(0);
  tickAt(2s);
  tickAt(4s);
  EXPECT_EQ(screen.GrabCount(0), grabs);
  EXPECT_EQ(newMessages(), Messages{});
  ticker.Deliver(pause, false);
  EXPECT_EQ(newMessages(), Messages{"Aufnahme fortgesetzt"});
  tickAt(6s);
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(statuses(), (std::vector<std::pair<int64_t, bool>>{{0, false}, {0, true}, {0, false}, {1, false}}));
}

TEST_F(LoopTest, ConfigurationChange) {
  screen.SetDisplays({kLeft, kRight});
  std::mutex toldMu;
  std::vector<int64_t> told;  // the quality of each configuration passed on
  deps.listeners.configured = [&](const config::Config& given) {
    std::lock_guard lock(toldMu);
    told.push_back(given.JpegQuality);
  };
  start(baseConfig());
  tickAt(2s);
  newMessages();
  const int resets = ticker.Resets();

  config::Config c = baseConfig();
  c.JpegQuality = 80;
  c.Monitors = {1};  // takes effect only at the next start
  clock.Set(t0 + 3s);
  ticker.Deliver(configs, c);
  EXPECT_EQ(newMessages(), Messages{"Einstellungen geaendert: Intervall 2s, Qualitaet 80, Schwelle 4.0"});
  EXPECT_EQ(ticker.Resets(), resets + 1);
  {
    std::lock_guard lock(toldMu);
    EXPECT_EQ(told, std::vector<int64_t>{80});
  }

  // Thumbnails are forgotten: the unchanged screen is stored again, into the
  // new session, from both displays.
  tickAt(4s);
  auto r = rows();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[2].SessionName, FormatSessionName(t0 + 3s));
  EXPECT_EQ(r[3].SessionName, FormatSessionName(t0 + 3s));
  EXPECT_EQ(r[0].SessionName, session0);
  newMessages();

  c.IntervalSeconds = 5;
  c.ChangeThreshold = 2.5;
  ticker.Deliver(configs, c);
  EXPECT_EQ(ticker.Period(), 5s);
  // Same second as the previous session: the name gets a suffix.
  EXPECT_EQ(newMessages(),
            (Messages{"Sitzungsname " + FormatSessionName(t0 + 3s) + " bereits vergeben - verwende " +
                          FormatSessionName(t0 + 3s) + "_2",
                      "Einstellungen geaendert: Intervall 5s, Qualitaet 80, Schwelle 2.5"}));
  tickAt(9s);
  EXPECT_EQ(rows().back().SessionName, FormatSessionName(t0 + 3s) + "_2");
}

TEST_F(LoopTest, IdleBoundary) {
  struct Case {
    uint32_t idleMs;
    bool records;
  } cases[] = {{0, true}, {300000, true}, {300001, false}};
  config::Config c = baseConfig();
  c.IdleTimeoutMinutes = 5;
  c.ChangeThreshold = 0;
  start(c);
  auto s = 2s;
  for (const Case& k : cases) {
    desktop.SetIdleMs(k.idleMs);
    size_t before = rows().size();
    tickAt(s);
    s += 2s;
    EXPECT_EQ(rows().size(), before + (k.records ? 1 : 0)) << k.idleMs;
  }
}

// A wait for input or for the schedule is no pause: it is published for the
// sidebar and the tooltip, and an idle wait is logged as it begins and ends.
TEST_F(LoopTest, IdleAndScheduleWaitsAreShownAndIdleIsLoggedOnce) {
  config::Config c = baseConfig();
  c.IdleTimeoutMinutes = 5;
  c.ChangeThreshold = 0;
  c.ScheduleDays = {1, 2};
  c.ScheduleFrom = "09:00";
  c.ScheduleTo = "11:00";
  start(c);
  newMessages();
  desktop.SetIdleMs(300001);
  const size_t reports = statuses().size();
  tickAt(2s);
  tickAt(4s);
  EXPECT_EQ(newMessages(), Messages{"Inaktiv: Aufnahme wartet auf Eingabe"});
  EXPECT_EQ(state::CurrentHold(), (state::Hold{state::HoldKind::Idle, ""}));
  EXPECT_EQ(statuses().size(), reports + 1) << "the tooltip learns of it";
  desktop.SetIdleMs(0);
  tickAt(6s);
  tickAt(8s);
  const Messages back = newMessages();
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back[0], "Aktiv: Aufnahme laeuft wieder");
  EXPECT_EQ(std::count(back.begin(), back.end(), "Aktiv: Aufnahme laeuft wieder"), 1);
  EXPECT_EQ(state::CurrentHold(), state::Hold{});
  EXPECT_EQ(rows().size(), 2u);

  c.ScheduleEnabled = true;
  ticker.Deliver(configs, c);
  clock.Set(t0 + 1h);  // Monday 11:00: over for today
  tickAt(10s);
  EXPECT_EQ(state::CurrentHold(), (state::Hold{state::HoldKind::Schedule, "Di 09:00"}));
  EXPECT_EQ(rows().size(), 2u);
  state::SetHold({});
}

// The schedule's wait shows as it begins and ends, and as the settings
// change it, not at the next tick (one interval later).
TEST_F(LoopTest, ScheduleWaitShowsAtOnceWithoutATick) {
  std::atomic<int> told{0};
  deps.listeners.held = [&] { ++told; };
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  c.ScheduleEnabled = true;
  c.ScheduleDays = {1, 2};
  c.ScheduleFrom = "09:00";
  c.ScheduleTo = "11:00";
  const state::Hold recording{};
  const state::Hold tomorrow{state::HoldKind::Schedule, "Di 09:00"};
  const state::Hold today{state::HoldKind::Schedule, "09:00"};
  struct Case {
    const char* what;
    TimePoint before, after;
    state::Hold was, then;
  } cases[] = {
      {"the window ends", t0 + 1h - 150ms, t0 + 1h, recording, tomorrow},
      {"the next day begins", t0 + 14h - 150ms, t0 + 14h, tomorrow, today},
      {"the window begins", t0 + 23h - 150ms, t0 + 23h, today, recording},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clock.Set(k.before);
    start(c);
    EXPECT_EQ(state::CurrentHold(), k.was) << "judged as the loop starts";
    const size_t reports = statuses().size();
    const int heard = told.load();
    clock.Set(k.after);
    EXPECT_TRUE(kestrune::testing::eventually([&] { return state::CurrentHold() == k.then; }));
    EXPECT_TRUE(kestrune::testing::eventually([&] { return statuses().size() > reports; })) << "the tooltip";
    EXPECT_EQ(told.load(), heard + 1) << "the window";
    EXPECT_TRUE(rows().empty());
    stop();
  }

  // Monday 11:00, held until Tuesday: settings that extend the window, and
  // then turn the schedule off and on again, show at once.
  clock.Set(t0 + 1h);
  start(c);
  ASSERT_EQ(state::CurrentHold(), tomorrow);
  for (auto [to, enabled, want] : {std::tuple{"12:00", true, recording}, std::tuple{"11:00", true, tomorrow},
                                   std::tuple{"11:00", false, recording}, std::tuple{"11:00", true, tomorrow}}) {
    c.ScheduleTo = to;
    c.ScheduleEnabled = enabled;
    const size_t reports = statuses().size();
    ticker.Deliver(configs, c);
    EXPECT_EQ(state::CurrentHold(), want) << to << " " << enabled;
    EXPECT_EQ(statuses().size(), reports + 1) << to << " " << enabled;
  }
  EXPECT_TRUE(rows().empty());
  stop();
  state::SetHold({});
}

TEST_F(LoopTest, ScheduleIsJudgedByTheClock) {
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  c.ScheduleEnabled = true;
  c.ScheduleDays = {1};
  c.ScheduleFrom = "09:00";
  c.ScheduleTo = "11:00";
  start(c);
  tickAt(2s);  // Monday 10:00
  EXPECT_EQ(rows().size(), 1u);
  clock.Set(t0 + 1h);  // 11:00, while the tick says 10:00
  tickAt(4s);
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(LoopTest, StartFailures) {
  screen.SetDisplays({kLeft, kRight});
  struct Case {
    std::vector<int64_t> monitors;
    std::string error;
  } cases[] = {
      {{2}, "monitor 2 nicht verfuegbar (verfuegbar: 0-1)"},
      {{1, -1, 5}, "monitor -1 nicht verfuegbar (verfuegbar: 0-1)"},
  };
  for (const Case& k : cases) {
    config::Config c = baseConfig();
    c.Monitors = k.monitors;
    clock.Set(clock.Now() + 1s);
    Status st = capture::Run(pause, quit, configs, nullptr, c, deps);
    ASSERT_FALSE(st);
    EXPECT_EQ(st.error().text(), k.error);
    auto m = newMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].rfind("Sitzung gestartet: ", 0), 0u);
  }

  db::Close();
  Status st = capture::Run(pause, quit, configs, nullptr, baseConfig(), deps);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().text().rfind("datenbank-session erstellen: ", 0), 0u) << st.error().text();
  EXPECT_NE(st.error().cause(), nullptr);
  EXPECT_EQ(newMessages(), Messages{});
}

TEST_F(LoopTest, SessionNameTakenAtStart) {
  start(baseConfig());
  EXPECT_TRUE(stop());
  newMessages();
  start(baseConfig());  // same second
  EXPECT_EQ(newMessages(),
            (Messages{"Sitzungsname " + session0 + " bereits vergeben - verwende " + session0 + "_2",
                      "Sitzung gestartet: " + session0 + "_2", "1 Monitor(e) aktiv, Intervall 2s"}));
  tickAt(2s);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].SessionName, session0 + "_2");
}

TEST_F(LoopTest, IntervalBelowOneRunsAtOneSecond) {
  config::Config c = baseConfig();
  c.IntervalSeconds = 0;
  start(c);
  EXPECT_EQ(newMessages(), (Messages{"Sitzung gestartet: " + session0, "Intervall 0s ungueltig - verwende 1s",
                                     "1 Monitor(e) aktiv, Intervall 1s"}));
  EXPECT_EQ(ticker.Period(), 1s);
  c.IntervalSeconds = -5;
  clock.Set(t0 + 1s);
  ticker.Deliver(configs, c);
  EXPECT_EQ(newMessages(), (Messages{"Intervall -5s ungueltig - verwende 1s",
                                     "Einstellungen geaendert: Intervall 1s, Qualitaet 50, Schwelle 4.0"}));
  EXPECT_EQ(ticker.Period(), 1s);
  // One beyond the clocks' range (never loaded, but sent) is cut, not overflowed.
  c.IntervalSeconds = std::numeric_limits<int64_t>::max();
  clock.Set(t0 + 2s);
  ticker.Deliver(configs, c);
  EXPECT_EQ(newMessages(), (Messages{"Intervall 9223372036854775807s ungueltig - verwende 3153600000s",
                                     "Einstellungen geaendert: Intervall 3153600000s, Qualitaet 50, Schwelle 4.0"}));
  EXPECT_EQ(ticker.Period(), seconds(config::kMaxIntervalSeconds));
}

// A settings change whose new session cannot be made says so; the shots go
// on into the old session.
TEST_F(LoopTest, ANewSessionThatFailsIsLogged) {
  start(baseConfig());
  newMessages();
  db::Close();
  clock.Set(t0 + 1s);
  ticker.Deliver(configs, baseConfig());
  EXPECT_EQ(newMessages(),
            (Messages{"Einstellungen geaendert: Intervall 2s, Qualitaet 50, Schwelle 4.0",
                      "Neue Sitzung nicht angelegt - Aufnahmen bleiben in der bisherigen: database is closed"}));
  ASSERT_TRUE(db::Open(dbDir()));
  tickAt(3s);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].SessionName, session0);
}

// A long title is matched whole but stored cut to 511 UTF-16 units.
TEST_F(LoopTest, ALongTitleIsStoredCut) {
  config::Config c = baseConfig();
  c.ChangeThreshold = 0;
  start(c);
  desktop.SetWindow(std::string(600, 'a'), "editor");
  tickAt(2s);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].WindowTitle, std::string(511, 'a'));
}

TEST_F(LoopTest, AnImageTooWideForJpegIsNeitherStoredNorRecorded) {
  // Too wide for JPEG: nothing stored, nothing recorded, no status call.
  screen.SetDisplays({{0, 0, 70000, 1}});
  screen.SetFrame(0, SolidFrame(70000, 1, 1, 2, 3));
  start(baseConfig());
  newMessages();
  tickAt(2s);
  EXPECT_EQ(newMessages(), Messages{});
  EXPECT_EQ(rows().size(), 0u);
  EXPECT_EQ(statuses().size(), 1u);
  ASSERT_TRUE(stop());
}

// An insert that fails is recorded, and the reference thumbnail is kept,
// so the next tick stores the same screen.
TEST_P(LoopLayouts, AFailedInsertIsRecordedAndTheReferenceKept) {
  const bool stitch = GetParam();
  screen.SetDisplays({kLeft, kRight});
  config::Config c = baseConfig();
  c.StitchMonitors = stitch;
  start(c);
  newMessages();
  db::Close();
  tickAt(2s);
  auto m = newMessages();
  ASSERT_EQ(m.size(), stitch ? 1u : 2u);
  EXPECT_EQ(m[0].rfind(stitch ? "DB-Fehler: " : "DB-Fehler Mon 0: ", 0), 0u) << m[0];
  if (!stitch) {
    EXPECT_EQ(m[1].rfind("DB-Fehler Mon 1: ", 0), 0u) << m[1];
  }
  EXPECT_EQ(statuses().size(), 1u);
  ASSERT_TRUE(db::Open(dbDir()));
  tickAt(4s);
  EXPECT_EQ(rows().size(), stitch ? 1u : 2u);
  EXPECT_EQ(statuses().back().first, stitch ? 1 : 2);
}

TEST_F(LoopTest, ScaledImagesAreStoredAtTheirNewSize) {
  config::Config c = baseConfig();
  c.ScaleFactor = 0.5;
  start(c);
  tickAt(2s);
  auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].Width, 32);
  EXPECT_EQ(r[0].Height, 24);
  auto img = kestrune::jpeg::Decode(*db::LoadJPEG(r[0].ID));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 32);
}

// The channels of the shared state: each toggle reaches a running loop
// exactly once, and no toggle or settings send waits once the loop is gone.
TEST_F(LoopTest, PauseChannelLiveness) {
  state::ResetForTest();
  Status result;
  std::thread t([&] {
    result = capture::Run(state::PauseCh, state::QuitCh, state::ConfigCh, [this](int64_t n, bool p) { onStatus(n, p); },
                 baseConfig(), deps);
  });
  ticker.AwaitStart();
  for (int i = 0; i < 4; ++i) {
    state::TogglePause();
    awaitStatuses(2 + i);
    EXPECT_EQ(statuses().back().second, i % 2 == 0);
  }
  state::QuitCh.send(Signal{});
  t.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(statuses().size(), 5u);
  for (int i = 0; i < 3; ++i) {
    state::TogglePause();
    EXPECT_FALSE(state::ConfigCh.send(baseConfig()));
  }

  // A loop that failed at its start leaves the channels just as open.
  state::ResetForTest();
  config::Config c = baseConfig();
  c.Monitors = {9};
  clock.Set(t0 + 1min);
  ASSERT_FALSE(capture::Run(state::PauseCh, state::QuitCh, state::ConfigCh, nullptr, c, deps));
  for (int i = 0; i < 3; ++i) state::TogglePause();
  EXPECT_FALSE(state::ConfigCh.send(baseConfig()));
  state::ResetForTest();
}

}  // namespace
}  // namespace kestrune::capture
