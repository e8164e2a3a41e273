#include "capture/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>

#include "jpeg/decode.h"
#include "platform/fake/screen.h"

namespace kestrune::capture {
namespace {

using platform::Frame;
using platform::fake::SolidFrame;

Frame scene(int width, int height) {
  Frame f = SolidFrame(width, height, 240, 240, 240);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = f.rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      if (x > width / 4 && x < width * 3 / 4 && y > height / 4 && y < height * 3 / 4) {
        p[0] = 30, p[1] = 60, p[2] = 160;  // a window
      } else {
        p[0] = static_cast<uint8_t>(x * 255 / width);  // a gradient background
        p[2] = static_cast<uint8_t>(y * 255 / height);
      }
    }
  return f;
}

// Marker segments before the scan: marker -> payload (without the length).
std::multimap<int, std::vector<uint8_t>> segments(const std::vector<uint8_t>& jpeg) {
  std::multimap<int, std::vector<uint8_t>> out;
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    int marker = jpeg[i + 1];
    size_t len = static_cast<size_t>(jpeg[i + 2]) << 8 | jpeg[i + 3];
    out.emplace(marker, std::vector<uint8_t>(jpeg.begin() + i + 4, jpeg.begin() + i + 2 + len));
    if (marker == 0xDA) break;
    i += 2 + len;
  }
  return out;
}

TEST(Jpeg, RoundTripKeepsTheImage) {
  Frame f = scene(320, 200);
  auto jpeg = EncodeJPEG(f, 90);
  ASSERT_TRUE(jpeg) << jpeg.error().text();
  ASSERT_GE(jpeg->size(), 4u);
  EXPECT_EQ((*jpeg)[0], 0xFF);
  EXPECT_EQ((*jpeg)[1], 0xD8);
  auto back = kestrune::jpeg::Decode(*jpeg);
  ASSERT_TRUE(back) << back.error().text();
  ASSERT_EQ(back->width, 320);
  ASSERT_EQ(back->height, 200);
  double err = 0;
  for (size_t i = 0; i < f.rgba.size(); ++i) err += std::abs(int(f.rgba[i]) - int(back->pixels[i]));
  EXPECT_LT(err / static_cast<double>(f.rgba.size()), 3.0);
  for (size_t i = 3; i < back->pixels.size(); i += 4) ASSERT_EQ(back->pixels[i], 255);

  // Grey, as recognition reads it: one byte a pixel, the same brightness.
  auto gray = kestrune::jpeg::Decode(*jpeg, kestrune::jpeg::Pixels::Gray);
  ASSERT_TRUE(gray) << gray.error().text();
  ASSERT_EQ(gray->pixels.size(), 320u * 200);
  const size_t mid = 100 * 320 + 160;  // inside the window
  const uint8_t* rgb = &back->pixels[mid * 4];
  EXPECT_NEAR(gray->pixels[mid], 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2], 3.0);

  // A buffer is reused, whatever it held before.
  kestrune::jpeg::Image reused{.width = 1, .height = 1, .pixels = std::vector<uint8_t>(7, 1)};
  ASSERT_TRUE(kestrune::jpeg::Decode(*jpeg, reused));
  EXPECT_EQ(reused.pixels, back->pixels);
}

TEST(Jpeg, BaselineWithHalvedChroma) {
  auto jpeg = EncodeJPEG(scene(64, 48), 50);
  ASSERT_TRUE(jpeg);
  auto segs = segments(*jpeg);
  ASSERT_EQ(segs.count(0xC0), 1u) << "baseline frame header";
  EXPECT_EQ(segs.count(0xC2), 0u);
  const auto& sof = segs.find(0xC0)->second;
  ASSERT_EQ(sof[5], 3);         // components
  EXPECT_EQ(sof[6 + 1], 0x22);  // Y sampled 2x2
  EXPECT_EQ(sof[9 + 1], 0x11);  // Cb
  EXPECT_EQ(sof[12 + 1], 0x11);  // Cr
}

TEST(Jpeg, QualityScalesTheStandardTables) {
  // The first luminance entry of the standard table is 16; the IJG scaling
  // keeps it at 50, halves it at 75 and caps it at 255 for the lowest.
  struct Case {
    int64_t quality;
    int first;
  } cases[] = {{50, 16}, {75, 8}, {100, 1}, {1, 255}, {0, 255}, {-7, 255}, {150, 1}};
  for (const Case& c : cases) {
    auto jpeg = EncodeJPEG(scene(32, 32), c.quality);
    ASSERT_TRUE(jpeg);
    auto segs = segments(*jpeg);
    auto dqt = segs.find(0xDB);
    ASSERT_NE(dqt, segs.end());
    EXPECT_EQ(dqt->second[1], c.first) << "quality " << c.quality;
  }
  // Out-of-range qualities are the nearest valid one, byte for byte.
  Frame f = scene(48, 40);
  EXPECT_EQ(*EncodeJPEG(f, 0), *EncodeJPEG(f, 1));
  EXPECT_EQ(*EncodeJPEG(f, 1000), *EncodeJPEG(f, 100));
}

TEST(Jpeg, TransparentBlackEncodesAsBlack) {
  Frame f = SolidFrame(32, 32, 0, 0, 0);
  for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 0;
  auto back = kestrune::jpeg::Decode(*EncodeJPEG(f, 80));
  ASSERT_TRUE(back);
  for (size_t i = 0; i < back->pixels.size(); i += 4) ASSERT_LE(back->pixels[i], 2);
}

TEST(Jpeg, RefusesSidesBeyondTheFormat) {
  struct Case {
    int width, height;
  } cases[] = {{65536, 1}, {1, 65536}, {0, 10}, {10, 0}};
  for (const Case& c : cases) {
    Frame f;
    f.width = c.width;
    f.height = c.height;
    f.rgba.assign(static_cast<size_t>(c.width) * c.height * 4, 0);
    EXPECT_FALSE(EncodeJPEG(f, 50)) << c.width << "x" << c.height;
  }
  Frame shortBuffer = SolidFrame(10, 10, 1, 2, 3);
  shortBuffer.rgba.resize(10);
  EXPECT_FALSE(EncodeJPEG(shortBuffer, 50));
}

TEST(Jpeg, CorruptInputIsAnError) {
  const std::vector<uint8_t> good = *EncodeJPEG(scene(160, 120), 70);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 2);
  std::vector<uint8_t> noise(4096);
  std::mt19937 rng(42);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  // A header that claims an image far beyond what a screenshot can be.
  std::vector<uint8_t> huge = good;
  for (size_t i = 2; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = 0xEA, huge[i + 6] = 0x60;  // height 60000
      huge[i + 7] = 0xEA, huge[i + 8] = 0x60;  // width 60000
      break;
    }
  // The rows end early: an end marker in the middle of the scan.
  std::vector<uint8_t> cutRows = good;
  cutRows[good.size() * 3 / 4] = 0xFF;
  cutRows[good.size() * 3 / 4 + 1] = 0xD9;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"truncated", truncated},
               {"start marker only", headerOnly},
               {"noise", noise},
               {"oversized", huge},
               {"rows cut short", cutRows}};
  for (const Case& c : cases) {
    for (auto format : {kestrune::jpeg::Pixels::RGBA, kestrune::jpeg::Pixels::Gray}) {
      kestrune::jpeg::Image img{.width = 9, .height = 9, .pixels = {}};
      auto r = kestrune::jpeg::Decode(c.bytes, img, format);
      ASSERT_FALSE(r) << c.what;
      EXPECT_TRUE(r.error().is(ErrorKind::Invalid)) << c.what;
      EXPECT_EQ(r.error().text().rfind("jpeg: ", 0), 0u) << r.error().text();
      EXPECT_EQ(img.width, 0) << c.what << ": no usable image left";
    }
  }
}

}  // namespace
}  // namespace kestrune::capture
