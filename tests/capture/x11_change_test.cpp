// On the virtual desktop, with real programs and the whole 3200x1080 screen
// grabbed as one image: a line typed into an xterm is a change, while its
// blinking cursor and a clock showing seconds are stored at most once a minute.
// The ticks' times are counted, not waited for: each grab stands for a tick
// a few seconds after the one before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "capture/change.h"
#include "capture/clock.h"
#include "platform/screen.h"
#include "support/poll.h"
#include "support/shell.h"

namespace kestrune::capture {
namespace {

using namespace std::chrono;
using kestrune::testing::eventually;
using kestrune::testing::sh;

// Ends the programs a test started, by the process ids it noted.
struct Programs {
  ~Programs() {
    for (const std::string& pid : pids) sh("kill " + pid);
  }
  void start(const std::string& cmd) {
    if (auto pid = sh(cmd + " >/dev/null 2>&1 & echo $!")) pids.push_back(pid->substr(0, pid->find('\n')));
  }
  std::vector<std::string> pids;
};

struct Watch {
  Watch(platform::Screen& s, platform::Rect r) : screen(s), all(r) {}
  platform::Screen& screen;
  const platform::Rect all;
  ChangeWatch watch;
  Deadline now = SteadyAlike(LocalMidnight(2026, 3, 2));
  Frame last;
  int stores = 0, seen = 0;

  // One tick, `step` after the one before: what the loop would decide.
  Verdict tick(seconds step) {
    now += step;
    last = Frame{};
    EXPECT_TRUE(screen.Grab(all, last));
    const Verdict v = watch.look(last, 4.0, now);
    if (v.change != Change::None) ++seen;
    if (v.change == Change::Changed) {
      watch.stored(now);
      ++stores;
    }
    return v;
  }
};

TEST(ChangeOnTheDesktop, TypedLinesAreStoredABlinkingCursorAndAClockOnceAMinute) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "DISPLAY is not set: no X display for this test";
  auto screen = platform::NewScreen();
  ASSERT_TRUE(screen);
  Programs programs;
  programs.start("xterm -fa 'DejaVu Sans Mono' -fs 10 -geometry 100x20+100+100 -bc -bcn 300 -bcf 300 "
                 "-T KestruneChange -e cat");
  ASSERT_TRUE(eventually([] { return sh("xdotool search --onlyvisible --name KestruneChange").has_value(); }));
  sh("xdotool search --onlyvisible --name KestruneChange windowactivate --sync");
  std::this_thread::sleep_for(1s);

  Watch w(**screen, {0, 0, 3200, 1080});
  ASSERT_EQ(w.tick(2s).change, Change::Changed) << "the first frame";

  // A line of 10-pt text: the whole-screen thumbnail does not see it.
  const Thumbnail before = downsample(w.last, kThumbSize, kThumbSize);
  sh("xdotool type --delay 5 'Kontoauszug Januar: Miete 840 Euro, Strom 62 Euro'");
  std::this_thread::sleep_for(500ms);
  const Verdict typed = w.tick(2s);
  EXPECT_EQ(typed.change, Change::Changed);
  EXPECT_LT(rmse(before, downsample(w.last, kThumbSize, kThumbSize)), 4.0);
  sh("xdotool key Return");
  sh("xdotool type --delay 5 'Zweite Zeile: Versicherung 31 Euro'");
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(w.tick(2s).change, Change::Changed) << "the next line";

  // The cursor blinks for a minute of ticks; the part of the screen around
  // it keeps the test quick.
  Watch near(**screen, {0, 0, 1280, 720});
  near.tick(2s);
  for (int i = 0; i < 30; ++i) {
    std::this_thread::sleep_for(170ms);
    near.tick(2s);
  }
  EXPECT_GE(near.seen, 5) << "the cursor did not blink";
  EXPECT_LE(near.stores, 1 + 2) << "the first frame, the first blink and one a minute";

  // A clock with seconds beside it, as a panel shows one, for a minute of
  // ticks (it changes once a second; each grab counts as five). A second
  // hand would not do here: the counted minute passes in about 15 real
  // seconds, in which the hand reaches parts of the dial it has never
  // touched, while in a real minute it has been everywhere.
  programs.start("xclock -digital -update 1 -strftime '%H:%M:%S' -geometry 164x40+1000+100");
  ASSERT_TRUE(eventually([] { return sh("xdotool search --onlyvisible --class xclock").has_value(); }));
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(near.tick(5s).change, Change::Changed) << "the clock appears";
  // On a loaded machine the clock may finish drawing after that grab: one
  // more tick takes the rest of it in before the minute is counted.
  near.tick(5s);
  const int stores = near.stores, seen = near.seen;
  for (int i = 0; i < 12; ++i) {
    std::this_thread::sleep_for(1s);
    near.tick(5s);
  }
  EXPECT_GE(near.seen - seen, 8) << "the clock did not tick";
  EXPECT_LE(near.stores - stores, 1) << "a ticking clock, 60 s";
}

}  // namespace
}  // namespace kestrune::capture
