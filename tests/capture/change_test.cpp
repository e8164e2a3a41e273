#include "capture/change.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "capture/clock.h"
#include "platform/fake/screen.h"

namespace kestrune::capture {
namespace {

using namespace std::chrono;
using platform::fake::SolidFrame;

// Dark strokes on white the way a line of 10-pt text sets them: glyphs about
// 7 pixels apart, 9 high, on a 16-pixel line.
void typeLine(Frame& f, int x0, int y0, int chars) {
  for (int c = 0; c < chars; ++c) {
    for (int y = 0; y < 9; ++y) {
      for (int x = 0; x < 5; ++x) {
        if ((x + y + c) % 3 == 0) continue;  // glyphs are not solid
        uint8_t* p = f.rgba.data() + (static_cast<size_t>(y0 + y) * f.width + x0 + c * 7 + x) * 4;
        p[0] = p[1] = p[2] = 30;
      }
    }
  }
}

void fill(Frame& f, int x0, int y0, int w, int h, uint8_t v) {
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
      p[0] = p[1] = p[2] = v;
    }
  }
}

const Deadline t0 = SteadyAlike(LocalMidnight(2026, 3, 2));

TEST(CellGrid, CellsOfEightPixelsAndTilesOfEightCells) {
  struct Case {
    int width, height, w, h, tiles;
  } cases[] = {{1920, 1080, 240, 135, 30 * 17}, {3200, 1080, 400, 135, 50 * 17}, {64, 48, 8, 6, 1}, {5, 3, 1, 1, 1}};
  for (const Case& c : cases) {
    const CellGrid g = cellGrid(SolidFrame(c.width, c.height, 9, 9, 9));
    EXPECT_EQ(g.w, c.w) << c.width;
    EXPECT_EQ(g.h, c.h) << c.height;
    EXPECT_EQ(tileRmse(g, g).size(), static_cast<size_t>(c.tiles)) << c.width;
  }
  EXPECT_TRUE(tileRmse(cellGrid(SolidFrame(64, 48, 1, 1, 1)), cellGrid(SolidFrame(64, 40, 1, 1, 1))).empty());
}

// The threshold keeps its meaning: a change of the whole screen by d grey
// levels measures d, as the whole-screen thumbnail did.
TEST(ChangeWatch, AUniformChangeMeasuresItsSize) {
  for (int d : {1, 4, 40}) {
    ChangeWatch w;
    EXPECT_EQ(w.look(SolidFrame(640, 360, 100, 100, 100), 4.0, t0).change, Change::Changed) << "first frame";
    w.stored(t0);
    const auto v = w.look(SolidFrame(640, 360, 100 + d, 100 + d, 100 + d), 4.0, t0 + 2s);
    EXPECT_NEAR(v.rmse, d, 1e-3);
    EXPECT_EQ(v.change, d >= 4 ? Change::Changed : Change::None) << d;
  }
}

// A line typed on the wide screen: the whole-screen thumbnail averages it
// away, the tiles do not. Each further line is stored too.
TEST(ChangeWatch, ALineOfTextOnAWideScreenIsAChange) {
  Frame before = SolidFrame(3200, 1080, 255, 255, 255);
  Frame after = before;
  typeLine(after, 40, 400, 60);
  EXPECT_LT(rmse(downsample(before, kThumbSize, kThumbSize), downsample(after, kThumbSize, kThumbSize)), 4.0);

  ChangeWatch w;
  w.look(before, 4.0, t0);
  w.stored(t0);
  auto v = w.look(after, 4.0, t0 + 2s);
  EXPECT_EQ(v.change, Change::Changed);
  EXPECT_GT(v.rmse, 20);
  w.stored(t0 + 2s);
  Frame next = after;
  typeLine(next, 40, 416, 60);
  EXPECT_EQ(w.look(next, 4.0, t0 + 4s).change, Change::Changed) << "the next line";
  w.stored(t0 + 4s);
  EXPECT_EQ(w.look(next, 4.0, t0 + 6s).change, Change::None);
}

// A cursor that blinks at the end of a line: stored when it first changes,
// then held back while it blinks in place, and stored again once a minute.
TEST(ChangeWatch, ABlinkingCursorIsStoredOnceAMinute) {
  Frame off = SolidFrame(640, 360, 255, 255, 255);
  typeLine(off, 100, 300, 20);
  Frame on = off;
  fill(on, 240, 298, 2, 14, 0);

  ChangeWatch w;
  w.look(off, 4.0, t0);
  w.stored(t0);
  int stores = 0;
  for (int s = 2; s <= 300; s += 2) {
    const Deadline now = t0 + seconds(s);
    const Verdict v = w.look(s % 4 == 2 ? on : off, 4.0, now);
    if (v.change == Change::Changed) {
      w.stored(now);
      ++stores;
    } else if (v.change == Change::Recurring) {
      EXPECT_GE(v.rmse, 4.0);
    }
  }
  // The first blink, then one a minute.
  EXPECT_GE(stores, 4);
  EXPECT_LE(stores, 1 + 300 / 60);
}

// A clock whose hand moves through its face: once the hand has moved,
// most of what changes is where it just was. The clock was on the screen
// from the first frame on, and when it opens later its face has changed
// already.
TEST(ChangeWatch, AClockTickingInPlaceIsStoredOnceAMinute) {
  const Frame desk = SolidFrame(640, 360, 60, 90, 140);
  auto clockAt = [&](int second) {
    Frame f = desk;
    fill(f, 400, 20, 164, 164, 240);  // the face
    const int step = (second / 5) % 12;  // the hand: a bar from the centre to one of twelve places
    for (int r = 0; r < 70; r += 2) {
      const double a = step * 0.5236;
      fill(f, 482 + static_cast<int>(r * std::sin(a)), 102 - static_cast<int>(r * std::cos(a)), 3, 3, 20);
    }
    return f;
  };
  for (bool opens : {false, true}) {
    ChangeWatch w;
    w.look(opens ? desk : clockAt(0), 4.0, t0);
    w.stored(t0);
    int stores = 0;
    for (int s = 5; s <= 240; s += 5) {
      const Deadline now = t0 + seconds(s);
      if (w.look(clockAt(s), 4.0, now).change == Change::Changed) {
        w.stored(now);
        ++stores;
      }
    }
    EXPECT_LE(stores, (opens ? 1 : 2) + 4) << "opens: " << opens << "; the first move, then one a minute";
    EXPECT_GE(stores, 4);
  }
}

// Held back only while small and in place: a window opening over the place,
// or a change elsewhere, is stored at once; a place that has been still for
// two minutes is no longer "in place".
TEST(ChangeWatch, LargeChangesAndNewPlacesAreStoredAtOnce) {
  Frame off = SolidFrame(1920, 1080, 255, 255, 255);
  Frame on = off;
  fill(on, 500, 500, 2, 14, 0);
  ChangeWatch w;
  w.look(off, 4.0, t0);
  w.stored(t0);
  ASSERT_EQ(w.look(on, 4.0, t0 + 2s).change, Change::Changed);
  w.stored(t0 + 2s);
  ASSERT_EQ(w.look(off, 4.0, t0 + 4s).change, Change::Recurring);

  Frame window = off;
  fill(window, 300, 300, 600, 400, 200);  // covers the cursor's place
  EXPECT_EQ(w.look(window, 4.0, t0 + 6s).change, Change::Changed);

  Frame elsewhere = on;
  typeLine(elsewhere, 1200, 800, 3);
  EXPECT_EQ(w.look(elsewhere, 4.0, t0 + 8s).change, Change::Changed);

  // The place stays still for two minutes; then something else is stored,
  // and the cursor's place changing again is a change, no longer held back.
  ChangeWatch still;
  still.look(off, 4.0, t0);
  still.stored(t0);
  ASSERT_EQ(still.look(on, 4.0, t0 + 2s).change, Change::Changed);
  still.stored(t0 + 2s);
  EXPECT_EQ(still.look(on, 4.0, t0 + 2s + kRecentFor).change, Change::None);
  const Deadline later = t0 + 4s + kRecentFor;
  ASSERT_EQ(still.look(elsewhere, 4.0, later).change, Change::Changed);
  still.stored(later);
  Frame blinked = elsewhere;
  fill(blinked, 500, 500, 2, 14, 255);
  EXPECT_EQ(still.look(blinked, 4.0, later + 2s).change, Change::Changed);
}

}  // namespace
}  // namespace kestrune::capture
