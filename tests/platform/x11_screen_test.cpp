// Displays and grabs on the virtual desktop: one 3200x1080 X screen split by
// XRandR into a 1920x1080 and a 1280x1024 monitor.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/x11/xlib.h"
#include "x11_testwin.h"

namespace kestrune::platform {
namespace {

using testing::eventually;
using testing::sh;
using testing::TestWindow;

const Rect kLeft{0, 0, 1920, 1080};
const Rect kRight{1920, 0, 1280, 1024};

struct Pixel {
  uint8_t r, g, b, a;
  bool operator==(const Pixel&) const = default;
};
Pixel at(const Frame& f, int x, int y) {
  const uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}
void PrintTo(const Pixel& p, std::ostream* os) {
  *os << fmt::format("#{:02x}{:02x}{:02x}{:02x}", p.r, p.g, p.b, p.a);
}

// Whether a frame in either pixel order shows pure red at the point.
bool redAt(const Frame& f, int x, int y) {
  const uint8_t* p = f.pixels() + static_cast<size_t>(y) * f.stride() + static_cast<size_t>(x) * 4;
  const uint8_t r = f.order == PixelOrder::BGRA ? p[2] : p[0];
  const uint8_t b = f.order == PixelOrder::BGRA ? p[0] : p[2];
  return r == 255 && p[1] == 0 && b == 0;
}

TEST(X11Screen, ListsTheMonitorsInTheirOrderWithFallbacksThatAgree) {
  KESTRUNE_NEED_DISPLAY();
  auto screen = NewScreen();
  ASSERT_TRUE(screen) << screen.error().text();
  Screen& s = **screen;
  ASSERT_EQ(s.NumDisplays(), 2);
  EXPECT_EQ(s.DisplayBounds(0), kLeft);
  EXPECT_EQ(s.DisplayBounds(1), kRight);
  EXPECT_EQ(s.DisplayBounds(2), Rect{});
  EXPECT_EQ(s.DisplayBounds(-1), Rect{});

  Display* dpy = XOpenDisplay(nullptr);
  EXPECT_EQ(x11::xineramaMonitors(dpy), (std::vector<Rect>{kLeft, kRight}));
  EXPECT_EQ(x11::rootMonitor(dpy), (std::vector<Rect>{{0, 0, 3200, 1080}}));
  XCloseDisplay(dpy);
}

TEST(X11Screen, GrabsGivePatternPixelsOpaqueThroughSharedMemoryAndXGetImage) {
  KESTRUNE_NEED_DISPLAY();
  // A 40x30 window on the right monitor, in four quadrants.
  TestWindow w(2000, 100, 40, 30, 0xFF0000, true);
  w.addPatch(20, 0, 20, 15, 0x00FF00);
  w.addPatch(0, 15, 20, 15, 0x0000FF);
  w.addPatch(20, 15, 20, 15, 0x123456);
  w.show();

  for (const bool shm : {true, false}) {
    SCOPED_TRACE(shm ? "XShmGetImage" : "XGetImage");
    auto screen = x11::newScreen(shm);
    ASSERT_TRUE(screen);
    EXPECT_EQ(x11::grabsWithShm(**screen), shm);
    Frame f;
    Pixel topLeft{};
    // The window manager may still be stacking it: wait for the first colour.
    ASSERT_TRUE(eventually([&] {
      return (*screen)->Grab({2000, 100, 40, 30}, f) && (topLeft = at(f, 5, 5)) == Pixel{255, 0, 0, 255};
    })) << ::testing::PrintToString(topLeft);
    ASSERT_EQ(f.width, 40);
    ASSERT_EQ(f.height, 30);
    ASSERT_EQ(f.rgba.size(), 40u * 30 * 4);
    EXPECT_EQ(at(f, 0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(f, 39, 0), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(f, 0, 29), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(at(f, 39, 29), (Pixel{0x12, 0x34, 0x56, 255}));
    EXPECT_EQ(at(f, 19, 14), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(f, 20, 15), (Pixel{0x12, 0x34, 0x56, 255}));

    // Another size (the shared image is made anew), offset into the window.
    ASSERT_TRUE((*screen)->Grab({2030, 120, 6, 4}, f));
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.height, 4);
    EXPECT_EQ(at(f, 0, 0), (Pixel{0x12, 0x34, 0x56, 255}));
    EXPECT_EQ(at(f, 5, 3), (Pixel{0x12, 0x34, 0x56, 255}));

    // A whole monitor, and a rectangle across both monitors.
    ASSERT_TRUE((*screen)->Grab(kRight, f));
    EXPECT_EQ(f.width, 1280);
    EXPECT_EQ(at(f, 80, 100), (Pixel{255, 0, 0, 255}));
    bool opaque = true;
    for (size_t i = 3; i < f.rgba.size(); i += 4) opaque = opaque && f.rgba[i] == 255;
    EXPECT_TRUE(opaque);
    ASSERT_TRUE((*screen)->Grab({1900, 100, 140, 20}, f));
    EXPECT_EQ(at(f, 100, 0), (Pixel{255, 0, 0, 255}));
  }
}

TEST(X11Screen, RectanglesOffTheScreenAreErrorsNotCrashes) {
  KESTRUNE_NEED_DISPLAY();
  for (const bool shm : {true, false}) {
    auto screen = x11::newScreen(shm);
    ASSERT_TRUE(screen);
    Frame f;
    for (const Rect r : {Rect{3100, 0, 200, 10}, Rect{-1, 0, 10, 10}, Rect{0, 1000, 10, 81}, Rect{0, 0, 0, 10},
                         Rect{0, 0, 10, -5}}) {
      const Status st = (*screen)->Grab(r, f);
      ASSERT_FALSE(st) << r.x << "," << r.y << " " << r.width << "x" << r.height;
      EXPECT_NE(st.error().text().find("bildschirm lesen"), std::string::npos);
    }
    // The screen still works afterwards.
    EXPECT_TRUE((*screen)->Grab({0, 0, 8, 8}, f));
  }
}

// A display that appears in the middle of a tick (a monitor plugged in
// between two grabs) must not take away the pixels of a display grabbed
// before it in the same tick, however many places earlier layouts left.
TEST(X11Screen, BorrowedFramesStayValidWhenADisplayAppearsWithinTheTick) {
  KESTRUNE_NEED_DISPLAY();
  TestWindow w(100, 100, 40, 30, 0xFF0000, true);
  w.show();
  struct ExtraMonitor {
    ExtraMonitor() { sh("xrandr --delmonitor EXTRA >/dev/null 2>&1"); }
    ~ExtraMonitor() { sh("xrandr --delmonitor EXTRA >/dev/null 2>&1"); }
  } extra;
  const Rect first{100, 100, 40, 30};
  for (int earlier = 0; earlier <= 20; ++earlier) {
    SCOPED_TRACE(std::to_string(earlier) + " places of earlier layouts");
    sh("xrandr --delmonitor EXTRA >/dev/null 2>&1");
    auto screen = x11::newScreen(true);
    ASSERT_TRUE(screen);
    Screen& s = **screen;
    Frame f;
    for (int i = 0; i < earlier; ++i) {
      s.BeginTick();
      ASSERT_TRUE(s.GrabShared({2000 + i * 10, 600, 8, 8}, f));
    }
    s.BeginTick();
    Frame kept;
    ASSERT_TRUE(eventually([&] { return s.GrabShared(first, kept) && redAt(kept, 5, 5); }));
    ASSERT_EQ(sh("xrandr --setmonitor EXTRA 200/53x200/53+2600+700 none >/dev/null"), 0);
    ASSERT_TRUE(eventually([&] { return s.NumDisplays() == 3; }));
    Frame added;
    ASSERT_TRUE(s.GrabShared(s.DisplayBounds(2), added));
    EXPECT_TRUE(redAt(kept, 5, 5)) << "the first display's frame lost its pixels";
    EXPECT_TRUE(redAt(kept, 39, 29));
  }
}

}  // namespace
}  // namespace kestrune::platform
