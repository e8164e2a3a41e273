#include "capture/frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "capture/jpeg.h"
#include "platform/fake/screen.h"

namespace kestrune::capture {
namespace {

using platform::fake::SolidFrame;

// The thumbnail exactly as the algorithm reads: cell by cell, pixels in
// reading order, one float sum.
Thumbnail referenceDownsample(const Frame& f, int w, int h) {
  Thumbnail out(static_cast<size_t>(w) * h, 0.0f);
  const int64_t W = f.width, H = f.height;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int64_t c0 = W * x / w, c1 = W * (x + 1) / w, r0 = H * y / h, r1 = H * (y + 1) / h;
      float sum = 0;
      for (int64_t r = r0; r < r1; ++r) {
        for (int64_t c = c0; c < c1; ++c) {
          const uint8_t* p = f.rgba.data() + (r * W + c) * 4;
          float grey = (static_cast<float>(p[0]) * 0.299f + static_cast<float>(p[1]) * 0.587f) +
                       static_cast<float>(p[2]) * 0.114f;
          sum += grey;
        }
      }
      int64_t n = (c1 - c0) * (r1 - r0);
      if (n > 0) out[static_cast<size_t>(y) * w + x] = sum / static_cast<float>(n);
    }
  }
  return out;
}

// Something like a desktop: a gradient background, flat windows, and text-like
// speckles of varied colour.
Frame desktopLike(int width, int height, uint32_t seed) {
  Frame f = SolidFrame(width, height, 0, 0, 0);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
      p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
      p[2] = static_cast<uint8_t>(rng() & 0xff);
    }
  return f;
}

// The frame's pixels as a borrowed BGRA image with padded rows, the way a
// screen's shared image hands them on.
struct BorrowedBgra {
  explicit BorrowedBgra(const Frame& rgba, size_t pad) : bytes((rgba.width * 4 + pad) * rgba.height, 0xEE) {
    const size_t stride = rgba.width * 4 + pad;
    for (int y = 0; y < rgba.height; ++y) {
      for (int x = 0; x < rgba.width; ++x) {
        const uint8_t* s = rgba.rgba.data() + (static_cast<size_t>(y) * rgba.width + x) * 4;
        uint8_t* d = bytes.data() + y * stride + x * 4;
        d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = 0x17;  // the fourth byte is never read
      }
    }
    frame.width = rgba.width;
    frame.height = rgba.height;
    frame.order = platform::PixelOrder::BGRA;
    frame.shared = bytes.data();
    frame.sharedStride = stride;
  }
  std::vector<uint8_t> bytes;
  Frame frame;
};

bool sameBits(const Thumbnail& a, const Thumbnail& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Thumbnails, scaling, stitching and JPEGs read BGRA pixels in place and give
// exactly what the RGBA copy gives.
TEST(PixelOrder, BorrowedBgraGivesTheSameResultsBitForBit) {
  struct Case {
    int w, h;
    size_t pad;
  };
  for (const Case c : {Case{1920, 1080, 0}, Case{1280, 1024, 64}, Case{37, 23, 4}, Case{7, 300, 12}}) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " pad " << c.pad);
    const Frame rgba = desktopLike(c.w, c.h, static_cast<uint32_t>(c.w));
    const BorrowedBgra bgra(rgba, c.pad);
    EXPECT_TRUE(sameBits(downsample(bgra.frame, kThumbSize, kThumbSize), downsample(rgba, kThumbSize, kThumbSize)));
    EXPECT_EQ(*EncodeJPEG(bgra.frame, 60), *EncodeJPEG(rgba, 60));
    const Frame small = maybeDownscale(bgra.frame, 0.3);
    EXPECT_EQ(small.order, platform::PixelOrder::BGRA);
    EXPECT_EQ(*EncodeJPEG(small, 90), *EncodeJPEG(maybeDownscale(rgba, 0.3), 90));
    const Frame* parts[] = {&bgra.frame, nullptr, &bgra.frame};
    const Frame* rgbaParts[] = {&rgba, nullptr, &rgba};
    EXPECT_EQ(*EncodeJPEG(stitchImages(parts), 75), *EncodeJPEG(stitchImages(rgbaParts), 75));
    // Mixed orders become RGBA.
    const Frame* mixed[] = {&bgra.frame, &rgba};
    const Frame joined = stitchImages(mixed);
    EXPECT_EQ(joined.order, platform::PixelOrder::RGBA);
    EXPECT_EQ(std::memcmp(joined.rgba.data(), rgba.rgba.data(), 3), 0);
  }
}

TEST(Downsample, UniformFrames) {
  const float white = (255.0f * 0.299f + 255.0f * 0.587f) + 255.0f * 0.114f;
  struct Case {
    uint8_t level;
    float expected;
  } cases[] = {{255, white}, {0, 0.0f}};
  for (const Case& c : cases) {
    Thumbnail t = downsample(SolidFrame(1920, 1080, c.level, c.level, c.level), 64, 64);
    ASSERT_EQ(t.size(), 4096u);
    for (float v : t) ASSERT_NEAR(v, c.expected, 1e-3) << "level " << int(c.level);
  }
}

TEST(Downsample, NarrowFrameLeavesEvenColumnsEmpty) {
  Frame f = SolidFrame(32, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = f.rgba.data() + (y * 32 + x) * 4;
      p[0] = p[1] = p[2] = static_cast<uint8_t>(x * 8);
    }
  Thumbnail t = downsample(f, 64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float v = t[y * 64 + x];
      if (x % 2 == 0) {
        EXPECT_EQ(v, 0.0f) << x;
      } else {
        EXPECT_NEAR(v, static_cast<float>((x - 1) / 2 * 8), 1e-3) << x;
      }
    }
}

TEST(Downsample, MatchesTheReadingOrderSumBitForBit) {
  struct Case {
    int width, height, w, h;
  } cases[] = {
      {1920, 1080, 64, 64},  // 30-pixel cells
      {1366, 200, 64, 64},   // cells of two widths
      {1280, 130, 64, 64},   // cells of 20: whole blocks and an overlapping one
      {3200, 70, 64, 64},    // stitched: cells of 50
      {300, 64, 64, 64},     // cells of 4 and 5, narrower than a block
      {640, 480, 13, 5},     // a cell count that is not a multiple of eight
      {32, 20, 64, 64},      // narrower and lower than the thumbnail
      {1, 1, 64, 64},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    Frame f = desktopLike(c.width, c.height, seed++);
    Thumbnail got = downsample(f, c.w, c.h), want = referenceDownsample(f, c.w, c.h);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_EQ(got[i], want[i]) << c.width << "x" << c.height << " cell " << i;
  }
}

TEST(Rmse, Distances) {
  Thumbnail zeros(4096, 0.0f), tens(4096, 10.0f), t = downsample(desktopLike(200, 100, 7), 64, 64);
  EXPECT_EQ(rmse(t, t), 0.0);
  EXPECT_DOUBLE_EQ(rmse(zeros, tens), 10.0);
  // Only the common length counts.
  Thumbnail longer = tens;
  longer.resize(8192, 255.0f);
  EXPECT_DOUBLE_EQ(rmse(zeros, longer), 10.0);
}

uint32_t pixelAt(const Frame& f, int x, int y) {
  const uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * f.width + x) * 4;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

TEST(Stitch, SideBySideAlignedAtTheTop) {
  Frame a = SolidFrame(1920, 1080, 10, 20, 30), b = SolidFrame(1280, 1024, 200, 100, 50);
  const Frame* parts[] = {&a, &b};
  Frame s = stitchImages(parts);
  ASSERT_EQ(s.width, 3200);
  ASSERT_EQ(s.height, 1080);
  ASSERT_EQ(s.rgba.size(), 3200u * 1080 * 4);
  const uint32_t colourA = pixelAt(a, 0, 0), colourB = pixelAt(b, 0, 0);
  for (int y = 0; y < 1080; ++y) {
    ASSERT_EQ(pixelAt(s, 0, y), colourA);
    ASSERT_EQ(pixelAt(s, 1919, y), colourA);
    uint32_t right = y < 1024 ? colourB : 0u;
    ASSERT_EQ(pixelAt(s, 1920, y), right) << y;
    ASSERT_EQ(pixelAt(s, 3199, y), right) << y;
  }
}

TEST(Stitch, EmptyPositionsTakeNoRoom) {
  Frame a = SolidFrame(30, 10, 1, 1, 1), b = SolidFrame(20, 12, 2, 2, 2);
  const Frame* parts[] = {nullptr, &a, nullptr, &b, nullptr};
  Frame s = stitchImages(parts);
  ASSERT_EQ(s.width, 50);
  ASSERT_EQ(s.height, 12);
  EXPECT_EQ(pixelAt(s, 29, 0), pixelAt(a, 0, 0));
  EXPECT_EQ(pixelAt(s, 30, 0), pixelAt(b, 0, 0));
  EXPECT_EQ(pixelAt(s, 29, 11), 0u);

  const Frame* none[] = {nullptr, nullptr};
  Frame empty = stitchImages(none);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
}

TEST(Downscale, TargetSizes) {
  struct Case {
    int width, height;
    double factor;
    int wantW, wantH;
  } cases[] = {
      {1920, 1080, 0.5, 960, 540},
      {1366, 768, 0.33, 450, 253},
      {100, 3, 0.25, 25, 1},  // 0.75 rows truncates to 0, which becomes 1
      {10, 10, 0.0, 1, 1},
      {10, 10, -2.0, 1, 1},
  };
  for (const Case& c : cases) {
    Frame out = maybeDownscale(SolidFrame(c.width, c.height, 9, 99, 199), c.factor);
    EXPECT_EQ(out.width, c.wantW) << c.factor;
    EXPECT_EQ(out.height, c.wantH) << c.factor;
    ASSERT_EQ(out.rgba.size(), static_cast<size_t>(c.wantW) * c.wantH * 4);
    // Normalised weights keep a flat colour exactly.
    EXPECT_EQ(pixelAt(out, out.width - 1, out.height - 1), pixelAt(SolidFrame(1, 1, 9, 99, 199), 0, 0));
  }
}

TEST(Downscale, FactorOneOrMoreReturnsTheSameImage) {
  for (double factor : {1.0, 1.5}) {
    Frame f = desktopLike(64, 32, 3);
    const uint8_t* data = f.rgba.data();
    Frame out = maybeDownscale(std::move(f), factor);
    EXPECT_EQ(out.rgba.data(), data) << factor;
    EXPECT_EQ(out.width, 64);
    EXPECT_EQ(out.height, 32);
  }
}

TEST(Downscale, KernelWidensWhenShrinking) {
  // Every fourth column lit: a tent of support 1 around the centres at
  // 4j + 1.5 would see only dark columns; widened to support 4 it sees lit
  // columns at distance 1.5 and 2.5, weights 0.625 and 0.375 of a total 4.
  Frame f = SolidFrame(64, 8, 0, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; x += 4) {
      uint8_t* p = f.rgba.data() + (y * 64 + x) * 4;
      p[0] = p[1] = p[2] = 255;
    }
  Frame out = maybeDownscale(std::move(f), 0.25);
  ASSERT_EQ(out.width, 16);
  ASSERT_EQ(out.height, 2);
  for (int x = 1; x < 15; ++x) {
    const uint8_t* p = out.rgba.data() + x * 4;
    EXPECT_EQ(p[0], 64) << x;
    EXPECT_EQ(p[3], 255) << x;
  }
}

}  // namespace
}  // namespace kestrune::capture
