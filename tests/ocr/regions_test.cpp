#include "ocr/regions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/render.h"

namespace kestrune::ocr {
namespace {

using testing::Blank;
using testing::Paste;
using testing::Render;

int countTrue(const std::vector<bool>& v) { return static_cast<int>(std::count(v.begin(), v.end(), true)); }

bool overlaps(const Box& a, const Box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}
bool contains(const Box& outer, const Box& inner) {
  return outer.x <= inner.x && outer.y <= inner.y && outer.right() >= inner.right() && outer.bottom() >= inner.bottom();
}

// The bounding box of the pixels darker than the background within a box.
Box inkOf(const Gray& g, const Box& within) {
  int x0 = g.width, y0 = g.height, x1 = -1, y1 = -1;
  for (int y = within.y; y < within.bottom(); ++y)
    for (int x = within.x; x < within.right(); ++x)
      if (g.at(x, y) < 128) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  return x1 < 0 ? Box{} : Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(Tiles, ChangesAboveJpegNoiseMarkOnlyTheirTile) {
  const Gray a = Blank(100, 70, 200);  // 4 x 3 tiles, the last ones cut short
  EXPECT_EQ(countTrue(ChangedTiles(a, nullptr)), 12) << "without a previous image every tile is read";
  EXPECT_EQ(countTrue(ChangedTiles(a, &a)), 0);
  const Gray smaller = Blank(90, 70, 200);
  EXPECT_EQ(countTrue(ChangedTiles(a, &smaller)), 12) << "another size cannot be compared";
  struct Case {
    int x, y, step;
    int tile;  // -1: none
  } cases[] = {{40, 40, kChangeStep, 4 + 1}, {99, 69, 60, 11}, {5, 5, kChangeStep - 1, -1}, {0, 0, 255 - 200, 0}};
  for (const Case& c : cases) {
    Gray b = a;
    b.pixels[static_cast<size_t>(c.y * b.width + c.x)] = static_cast<uint8_t>(200 - std::min(c.step, 200));
    if (c.step > 200) b.pixels[static_cast<size_t>(c.y * b.width + c.x)] = 255;
    const auto tiles = ChangedTiles(b, &a);
    if (c.tile < 0) {
      EXPECT_EQ(countTrue(tiles), 0) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(countTrue(tiles), 1) << c.x << "," << c.y;
      EXPECT_TRUE(tiles[static_cast<size_t>(c.tile)]) << c.x << "," << c.y;
    }
  }
}

// A window with three lines of text; the middle one is retyped.
struct Page {
  Gray before, after;
  Box lines[3];
};

Page page(const std::string& middleAfter) {
  Page p{Blank(900, 220, 255), {}, {}};
  const std::string texts[3] = {"Erste Zeile mit mehreren Woertern darin", "Zweite Zeile vor der Aenderung",
                                "Dritte Zeile bleibt wie sie war"};
  p.after = p.before;
  for (int i = 0; i < 3; ++i) {
    const Gray line = Render(texts[i], {.border = 0});
    Paste(p.before, line, 40 + 37 * i, 30 + 60 * i);
    Paste(p.after, i == 1 ? Render(middleAfter, {.border = 0}) : line, 40 + 37 * i, 30 + 60 * i);
  }
  for (int i = 0; i < 3; ++i) {
    const Box band{0, 30 + 60 * i - 8, 900, 40};
    p.lines[i] = inkOf(p.after, band);
    if (p.lines[i].empty()) p.lines[i] = inkOf(p.before, band);  // the line was wiped away
  }
  return p;
}

TEST(Regions, AChangedWordIsReadWithItsWholeLineAndNothingElse) {
  const Page p = page("Zweite Zeile nach der Aenderung");
  ASSERT_FALSE(p.before.empty());
  const auto tiles = ChangedTiles(p.after, &p.before);
  ASSERT_GT(countTrue(tiles), 0);
  const auto regions = GrowRegions(p.after, tiles);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_TRUE(contains(regions[0], p.lines[1])) << "the whole line, also the words that did not change";
  EXPECT_FALSE(overlaps(regions[0], p.lines[0]));
  EXPECT_FALSE(overlaps(regions[0], p.lines[2]));
}

TEST(Regions, AFullReadFindsEveryLineAndSkipsBlankTiles) {
  const Page p = page("Zweite Zeile");
  const auto regions = GrowRegions(p.after, ChangedTiles(p.after, nullptr));
  ASSERT_FALSE(regions.empty());
  for (const Box& line : p.lines) {
    EXPECT_TRUE(std::any_of(regions.begin(), regions.end(), [&](const Box& r) { return contains(r, line); }));
  }
  int64_t area = 0;
  for (const Box& r : regions) area += int64_t{r.w} * r.h;
  EXPECT_LT(area, int64_t{p.after.width} * p.after.height / 2) << "the white page around the lines is not read";
  for (size_t i = 0; i < regions.size(); ++i)
    for (size_t j = i + 1; j < regions.size(); ++j) EXPECT_FALSE(overlaps(regions[i], regions[j]));
}

TEST(Regions, TextWipedAwayLeavesNothingToReadButItsTilesChanged) {
  const Page p = page("");
  const auto tiles = ChangedTiles(p.after, &p.before);
  EXPECT_GT(countTrue(tiles), 0);
  EXPECT_TRUE(GrowRegions(p.after, tiles).empty());
  const std::vector<db::WordBox> old = {
      {"Zweite", static_cast<float>(p.lines[1].x + 2) / 900.0F, static_cast<float>(p.lines[1].y) / 220.0F,
       40.0F / 900.0F, 10.0F / 220.0F},
      {"Erste", static_cast<float>(p.lines[0].x + 2) / 900.0F, static_cast<float>(p.lines[0].y) / 220.0F,
       40.0F / 900.0F, 10.0F / 220.0F}};
  const auto kept = CarryOver(old, TileBoxes(tiles, 900, 220), 900, 220);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Text, "Erste");
}

TEST(Regions, DarkRegionsAreInvertedLightOnesKept) {
  const Gray dark = Render("Dunkles Thema", {.fg = "#d0d0d0", .bg = "#1e1e1e"});
  const Gray light = Render("Helles Thema");
  ASSERT_FALSE(dark.empty());
  const Box all{0, 0, dark.width, dark.height};
  EXPECT_TRUE(IsDark(dark, all));
  EXPECT_FALSE(IsDark(light, {0, 0, light.width, light.height}));
  const Gray inv = Crop(dark, all);
  ASSERT_EQ(inv.pixels.size(), dark.pixels.size());
  for (size_t i = 0; i < inv.pixels.size(); i += 97) EXPECT_EQ(inv.pixels[i], 255 - dark.pixels[i]);
  const Box part{3, 2, 20, 10};
  const Gray kept = Crop(light, part);
  EXPECT_EQ(kept.width, 20);
  EXPECT_EQ(kept.at(5, 4), light.at(8, 6));
}

TEST(Boxes, RegionWordsMapToFractionsOfTheImage) {
  struct Case {
    Box word, region;
    float x, y, w, h;
  } cases[] = {
      {{0, 0, 50, 20}, {0, 0, 100, 100}, 0.0F, 0.0F, 0.25F, 0.1F},
      {{10, 5, 20, 10}, {100, 50, 60, 40}, 0.55F, 0.275F, 0.1F, 0.05F},
      {{30, 0, 80, 10}, {150, 0, 50, 20}, 0.9F, 0.0F, 0.1F, 0.05F},  // clipped at the image's edge
  };
  for (const Case& c : cases) {
    const RegionWord w{"Wort", c.word};
    const auto m = MapWords(std::span(&w, 1), c.region, 200, 200);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].Text, "Wort");
    EXPECT_FLOAT_EQ(m[0].X, c.x);
    EXPECT_FLOAT_EQ(m[0].Y, c.y);
    EXPECT_FLOAT_EQ(m[0].W, c.w);
    EXPECT_FLOAT_EQ(m[0].H, c.h);
  }
}

TEST(Boxes, WordsOutsideTheReadRegionsAreCarriedOver) {
  const std::vector<db::WordBox> old = {
      {"oben", 0.1F, 0.1F, 0.1F, 0.05F}, {"mitte", 0.4F, 0.5F, 0.1F, 0.05F}, {"rand", 0.95F, 0.95F, 0.05F, 0.05F}};
  const Box regions[] = {{350, 480, 300, 40}, {990, 990, 10, 10}};
  const auto kept = CarryOver(old, regions, 1000, 1000);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].Text, "oben");
  EXPECT_EQ(CarryOver(old, {}, 1000, 1000).size(), 3u);
}

TEST(Boxes, WordsAreComposedIntoLinesInReadingOrder) {
  const auto t = Compose({{"Welt", 0.3F, 0.1F, 0.1F, 0.04F},
                          {"unten", 0.1F, 0.5F, 0.1F, 0.04F},
                          {"Hallo", 0.1F, 0.105F, 0.1F, 0.04F},
                          {"rechts", 0.8F, 0.098F, 0.1F, 0.03F}});
  EXPECT_EQ(t.Text, "Hallo Welt rechts\nunten");
  ASSERT_EQ(t.Words.size(), 4u);
  EXPECT_EQ(t.Words[0].Text, "Hallo");
  EXPECT_EQ(t.Words[3].Text, "unten");
  EXPECT_EQ(Compose({}).Text, "");
}

}  // namespace
}  // namespace kestrune::ocr
