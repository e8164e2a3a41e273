// Where the main window opens: inside the work area with its frame, centred,
// shrunk where it is too large (a 200 % scale on a small screen).
#include <gtest/gtest.h>

#include "ui/placement.h"

namespace kestrune::ui {
namespace {

TEST(Placement, FitsClientAndFrameIntoTheWorkArea) {
  struct Case {
    const char* name;
    int w, h;
    Placement work;
    FrameEdges frame;
    Placement want;
  };
  const Case cases[] = {
      {"fits: centred", 1200, 760, {0, 0, 1920, 1040}, {1, 31, 1, 1}, {360, 155, 1200, 760}},
      // The case seen at 200 %: 2400x1520 on a 2560x1400 work area under a
      // 62-pixel title bar.
      {"too tall and wide", 2400, 1520, {0, 0, 2560, 1400}, {8, 62, 8, 8}, {80, 62, 2400, 1330}},
      {"second monitor, offset", 1200, 760, {1920, 0, 1280, 984}, {0, 0, 0, 0}, {1960, 112, 1200, 760}},
      {"work area above a left task bar", 3000, 900, {48, 0, 1872, 1080}, {2, 30, 2, 2}, {50, 104, 1868, 900}},
      {"negative origin", 800, 600, {-1280, -200, 1280, 1024}, {0, 0, 0, 0}, {-1040, 12, 800, 600}},
      {"frame wider than the area", 500, 400, {0, 0, 10, 10}, {20, 20, 20, 20}, {20, 20, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Placement p = placeInWorkArea(c.w, c.h, c.work, c.frame);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.w, c.want.w);
    EXPECT_EQ(p.h, c.want.h);
    if (c.work.w > c.frame.left + c.frame.right) {
      EXPECT_GE(p.x - c.frame.left, c.work.x);
      EXPECT_LE(p.x + p.w + c.frame.right, c.work.x + c.work.w);
      EXPECT_GE(p.y - c.frame.top, c.work.y);
      EXPECT_LE(p.y + p.h + c.frame.bottom, c.work.y + c.work.h);
    }
  }
}

TEST(Placement, TheSizeIsKeptForTheNextOpening) {
  EXPECT_EQ(keptWindowSize().w, 1200);
  EXPECT_EQ(keptWindowSize().h, 760);
  keepWindowSize({900, 640});
  EXPECT_EQ(keptWindowSize().w, 900);
  EXPECT_EQ(keptWindowSize().h, 640);
  keepWindowSize({0, 0});  // an iconified window reports no size
  EXPECT_EQ(keptWindowSize().w, 900);
}

}  // namespace
}  // namespace kestrune::ui
