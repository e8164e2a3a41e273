// The PNG the X11 clipboard serves: read back chunk by chunk, every
// checksum verified, the pixels inflated and compared.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/clipboard.h"

namespace kestrune::platform {
namespace {

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Chunk {
  std::string type;
  std::vector<uint8_t> data;
};

// The chunks after the signature; fails the test on a bad checksum.
std::vector<Chunk> chunks(const std::vector<uint8_t>& png) {
  std::vector<Chunk> out;
  for (size_t at = 8; at + 12 <= png.size();) {
    const uint32_t len = be32(&png[at]);
    if (at + 12 + len > png.size()) break;
    const uint8_t* type = &png[at + 4];
    const uLong crc = crc32(crc32(0, nullptr, 0), type, 4 + len);
    EXPECT_EQ(crc, be32(type + 4 + len)) << std::string(type, type + 4);
    out.push_back({std::string(type, type + 4), std::vector<uint8_t>(type + 4, type + 4 + len)});
    at += 12 + len;
  }
  return out;
}

TEST(Png, RgbRowsWithoutFilterInOneStream) {
  // Two rows of three pixels; the alpha is dropped.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                     255, 255, 255, 255, 128, 128, 128, 255, 1, 2, 3, 255};
  const std::vector<uint8_t> png = EncodePng(rgba, 3, 2);
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
            (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  const auto cs = chunks(png);
  ASSERT_EQ(cs.size(), 3u);
  EXPECT_EQ(cs[0].type, "IHDR");
  EXPECT_EQ(cs[0].data, (std::vector<uint8_t>{0, 0, 0, 3, 0, 0, 0, 2, 8, 2, 0, 0, 0}));
  EXPECT_EQ(cs[1].type, "IDAT");
  EXPECT_EQ(cs[2].type, "IEND");
  EXPECT_TRUE(cs[2].data.empty());

  std::vector<uint8_t> raw(64);
  uLongf rawLen = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &rawLen, cs[1].data.data(), cs[1].data.size()), Z_OK);
  raw.resize(rawLen);
  EXPECT_EQ(raw, (std::vector<uint8_t>{0, 255, 0, 0, 0, 255, 0, 0, 0, 255,  //
                                       0, 255, 255, 255, 128, 128, 128, 1, 2, 3}));
}

TEST(Png, NothingForAnEmptyOrShortPicture) {
  const std::vector<uint8_t> four(4, 0);
  EXPECT_TRUE(EncodePng(four, 0, 1).empty());
  EXPECT_TRUE(EncodePng(four, 2, 1).empty());
  EXPECT_FALSE(EncodePng(four, 1, 1).empty());
}

}  // namespace
}  // namespace kestrune::platform
