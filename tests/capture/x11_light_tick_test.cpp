// On the virtual desktop: frames that borrow the screen's shared images in
// its own pixel order give the same thumbnails, distances and JPEG bytes as
// frames converted to RGBA, bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "capture/frame.h"
#include "capture/jpeg.h"
#include "platform/screen.h"
#include "platform/x11_testwin.h"

namespace kestrune::capture {
namespace {

using platform::Frame;
using platform::PixelOrder;
using platform::Rect;
using platform::testing::TestWindow;

bool sameBits(const Thumbnail& a, const Thumbnail& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A window of patches in many colours and sizes, down to single pixels.
std::unique_ptr<TestWindow> patchwork(int x, int y, int w, int h, uint32_t seed) {
  auto win = std::make_unique<TestWindow>(x, y, w, h, 0x204060 + seed, true);
  uint32_t s = seed * 2654435761u + 7;
  const auto next = [&] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  };
  for (int i = 0; i < 400; ++i) {
    const int pw = 1 + static_cast<int>(next() % (i % 3 == 0 ? 3 : 60));
    const int ph = 1 + static_cast<int>(next() % (i % 3 == 0 ? 3 : 40));
    win->addPatch(static_cast<int>(next() % static_cast<uint32_t>(w)), static_cast<int>(next() % static_cast<uint32_t>(h)),
                  pw, ph, next() & 0xFFFFFF);
  }
  win->show();
  return win;
}

struct Grabbed {
  std::vector<Frame> frames;
  std::vector<Thumbnail> thumbs;
};

Grabbed grabAll(platform::Screen& screen, bool shared) {
  Grabbed g;
  for (int d = 0; d < screen.NumDisplays(); ++d) {
    Frame f;
    const Rect r = screen.DisplayBounds(d);
    EXPECT_TRUE(shared ? screen.GrabShared(r, f) : screen.Grab(r, f));
    g.thumbs.push_back(downsample(f, kThumbSize, kThumbSize));
    g.frames.push_back(std::move(f));
  }
  return g;
}

std::vector<uint8_t> jpegOf(const Frame& f, int quality) {
  auto jpeg = EncodeJPEG(f, quality);
  EXPECT_TRUE(jpeg) << jpeg.error().text();
  return jpeg.value_or(std::vector<uint8_t>{});
}

TEST(LightTick, SharedGrabsMatchConvertedOnesBitForBit) {
  KESTRUNE_NEED_DISPLAY();
  auto left = patchwork(100, 80, 900, 700, 1);
  auto right = patchwork(2100, 300, 700, 500, 2);
  // One screen per path: a second grab at the same place would overwrite the
  // shared image the first path's frames borrow.
  auto sharedScreen = platform::NewScreen();
  auto convertedScreen = platform::NewScreen();
  ASSERT_TRUE(sharedScreen && convertedScreen);
  ASSERT_EQ((*sharedScreen)->NumDisplays(), 2);

  std::vector<Thumbnail> before[2];
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first grab" : "after a change");
    const Grabbed shared = grabAll(**sharedScreen, true);
    const Grabbed converted = grabAll(**convertedScreen, false);
    for (size_t d = 0; d < 2; ++d) {
      SCOPED_TRACE(d);
      const Frame& s = shared.frames[d];
      const Frame& c = converted.frames[d];
      EXPECT_EQ(s.order, PixelOrder::BGRA);
      EXPECT_NE(s.shared, nullptr);
      EXPECT_TRUE(s.rgba.empty());
      EXPECT_EQ(c.order, PixelOrder::RGBA);
      ASSERT_EQ(s.width, c.width);
      ASSERT_EQ(s.height, c.height);
      EXPECT_TRUE(sameBits(shared.thumbs[d], converted.thumbs[d]));
      for (const int q : {20, 75, 95}) EXPECT_EQ(jpegOf(s, q), jpegOf(c, q)) << "quality " << q;
      EXPECT_EQ(jpegOf(maybeDownscale(s, 0.5), 80), jpegOf(maybeDownscale(c, 0.5), 80));
      if (round == 1) {
        EXPECT_EQ(rmse(shared.thumbs[d], before[0][d]), rmse(converted.thumbs[d], before[1][d]));
        EXPECT_GT(rmse(shared.thumbs[d], before[0][d]), 0.0);
      }
    }
    const Frame* sp[] = {&shared.frames[0], &shared.frames[1]};
    const Frame* cp[] = {&converted.frames[0], &converted.frames[1]};
    const Frame stitchedShared = stitchImages(sp);
    const Frame stitchedConverted = stitchImages(cp);
    EXPECT_EQ(stitchedShared.order, PixelOrder::BGRA);
    EXPECT_EQ(jpegOf(stitchedShared, 75), jpegOf(stitchedConverted, 75));
    EXPECT_EQ(jpegOf(maybeDownscale(stitchedShared, 0.37), 75), jpegOf(maybeDownscale(stitchedConverted, 0.37), 75));
    before[0] = shared.thumbs;
    before[1] = converted.thumbs;
    // Something changes on both monitors before the second round.
    left = patchwork(100, 80, 900, 700, 3);
    right = patchwork(2100, 300, 700, 500, 4);
  }
}

}  // namespace
}  // namespace kestrune::capture
