#include "ocr/regions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ocr/read.h"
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

// Within a moved area JPEG's noise on the moved text is no change, also in a
// tile the area covers only in part (the first line under a title bar).
TEST(Tiles, InsideAMovedAreaOnlyLargerStepsAreChanges) {
  const Gray a = Blank(96, 64, 200);
  const Shift moved{{0, 40, 96, 24}, -19};  // rows 40-63: the lower part of the first tile row
  struct Case {
    int x, y, step;
    bool changed;
  } cases[] = {{40, 45, 60, false}, {40, 45, kMovedChangeStep, true}, {40, 20, 60, true}, {40, 39, kChangeStep, true}};
  for (const Case& c : cases) {
    Gray b = a;
    b.pixels[static_cast<size_t>(c.y * b.width + c.x)] = static_cast<uint8_t>(200 - c.step);
    const auto tiles = ChangedTiles(b, &a, kChangeStep, std::span(&moved, 1));
    EXPECT_EQ(countTrue(tiles), c.changed ? 1 : 0) << c.x << "," << c.y << " by " << c.step;
    EXPECT_EQ(countTrue(ChangedTiles(b, &a)), 1) << "without the area every step from kChangeStep is a change";
    const auto rows = ChangedRows(b, &a, tiles, kChangeStep, std::span(&moved, 1));
    if (c.changed) {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0], (Box{32, c.y, 32, 1})) << "the tile cut to its changed row";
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

// Lines as close as a terminal sets them, a window border beside them, and
// JPEG-like noise: one line changes, and only it is read again, while the
// lines that share its tiles keep their words.
TEST(Regions, OnlyTheChangedLineOfCloseLinesIsReadAgain) {
  const char* lines[] = {"Erste Zeile mit mehreren Woertern", "Zweite Zeile darunter", "Dritte Zeile vor der Aenderung",
                         "Vierte Zeile bleibt stehen", "Fuenfte Zeile ganz unten"};
  const Gray block = Render(std::string(lines[0]) + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" + lines[4],
                            {.points = 10, .border = 0});
  ASSERT_FALSE(block.empty());
  const int lineH = block.height / 5;
  Gray changedBlock = block;
  Gray third = Render("Dritte Zeile nach der Aenderung", {.points = 10, .border = 0});
  ASSERT_FALSE(third.empty());
  third.height = std::min(third.height, lineH);  // its top rows only: one line
  third.pixels.resize(static_cast<size_t>(third.width) * static_cast<size_t>(third.height));
  // The third line redrawn in place: its band cleared, the new text pasted.
  for (int y = 2 * lineH; y < 3 * lineH; ++y)
    std::fill_n(&changedBlock.pixels[static_cast<size_t>(y) * static_cast<size_t>(block.width)], block.width, uint8_t{255});
  Paste(changedBlock, third, 0, 2 * lineH);
  auto screen = [&](const Gray& text, unsigned seed) {
    Gray g = Blank(700, 200, 255);
    for (int y = 0; y < g.height; ++y) g.pixels[static_cast<size_t>(y) * 700 + 6] = 90;  // the window's border
    Paste(g, text, 20, 37);
    unsigned r = seed * 2654435761U + 1;
    for (uint8_t& p : g.pixels) {
      r = r * 1103515245U + 12345U;
      p = static_cast<uint8_t>(std::clamp(int{p} + static_cast<int>((r >> 16) % 21) - 10, 0, 255));
    }
    return g;
  };
  const Gray before = screen(block, 1), after = screen(changedBlock, 2);
  Box ink[5];
  for (int i = 0; i < 5; ++i) ink[i] = inkOf(after, {10, 37 + i * lineH, 690, lineH});
  const auto tiles = ChangedTiles(after, &before);
  const auto rows = ChangedRows(after, &before, tiles);
  const auto grown = GrowRegions(after, tiles);
  ASSERT_FALSE(grown.empty());
  EXPECT_TRUE(std::any_of(grown.begin(), grown.end(), [&](const Box& r) { return overlaps(r, ink[1]) || overlaps(r, ink[3]); }))
      << "the tiles reach into the lines around the change";
  const auto regions = ChangedLines(after, grown, rows);
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_TRUE(contains(regions[0], ink[2])) << "the whole changed line";
  for (int i : {0, 1, 3, 4}) EXPECT_FALSE(overlaps(regions[0], ink[i])) << "line " << i + 1;
  // The words of the lines around it are carried over.
  std::vector<db::WordBox> old;
  for (int i = 0; i < 5; ++i)
    old.push_back({lines[i], static_cast<float>(ink[i].x) / 700.0F, static_cast<float>(ink[i].y) / 200.0F,
                   static_cast<float>(ink[i].w) / 700.0F, static_cast<float>(ink[i].h) / 200.0F});
  std::vector<Box> gone = rows;
  gone.insert(gone.end(), regions.begin(), regions.end());
  const auto kept = CarryOver(old, gone, 700, 200);
  ASSERT_EQ(kept.size(), 4u);
  for (const auto& w : kept) EXPECT_NE(w.Text, lines[2]);
  // Without a previous image every row counts as changed: nothing is cut.
  const auto whole = GrowRegions(after, ChangedTiles(after, nullptr));
  EXPECT_EQ(ChangedLines(after, whole, ChangedRows(after, nullptr, ChangedTiles(after, nullptr))), whole);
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

// [Shifts] A window showing part of a long page under its title bar, and a
// clock beside it.
struct Desk {
  static constexpr int kW = 900, kH = 520, kTop = 52, kLeft = 40, kViewW = 560, kViewH = 400;
  // The title bar: rows of one grey with an icon, in the tile row of the
  // page's first lines, so that its top rows match rows of the bar further
  // down when the page moves by less than the bar is high.
  static constexpr int kBarTop = 32;
  Gray page;  // the whole page, drawn once
  Gray clock1, clock2;

  Desk() {
    const char* words[] = {"Rechnung", "Lieferung", "Angebot", "budget", "meeting", "Termin", "Bericht", "invoice",
                           "Einstellungen", "server", "Kunde", "review", "Zahlung", "report"};
    // Eight lines a render: the renderer refuses a tall label.
    std::vector<Gray> parts;
    int height = 0;
    for (int part = 0; part < 5; ++part) {
      std::string text;
      for (int i = part * 8; i < part * 8 + 8; ++i) {
        if (!text.empty()) text += '\n';
        text += std::to_string(1000 + i * 37) + " ";
        for (int k = 0; k < 3 + i % 5; ++k) text += std::string(words[(i * i * 5 + k * 3 + i) % std::size(words)]) + " ";
      }
      parts.push_back(Render(text, {.points = 10, .border = 6}));
      if (parts.back().empty()) return;
      height += parts.back().height;
    }
    page = Blank(kViewW, height, 255);
    int y = 0;
    for (const Gray& p : parts) {
      Paste(page, p, 0, y);
      y += p.height;
    }
    clock1 = Render("12:04", {.points = 10, .border = 2});
    clock2 = Render("12:05", {.points = 10, .border = 2});
  }

  // The screen with the page scrolled to `offset` pixels; noise below a
  // change step, different for each seed, as JPEG leaves it.
  Gray view(int offset, bool laterClock, unsigned seed) const {
    Gray g = Blank(kW, kH, 235);
    for (int y = kBarTop; y < kTop; ++y) {
      std::fill_n(&g.pixels[static_cast<size_t>(y) * kW + kLeft], kViewW, uint8_t{90});
      std::fill_n(&g.pixels[static_cast<size_t>(y) * kW + kLeft + 8], 5, uint8_t{250});
    }
    for (int y = 0; y < kViewH; ++y) {
      const int py = y + offset;
      for (int x = 0; x < kViewW; ++x) {
        const uint8_t v = py < page.height && x < page.width ? page.at(x, py) : 255;
        g.pixels[static_cast<size_t>(kTop + y) * kW + static_cast<size_t>(kLeft + x)] = v;
      }
    }
    Paste(g, laterClock ? clock2 : clock1, 780, 480);
    unsigned r = seed * 2654435761U + 1;
    for (uint8_t& p : g.pixels) {
      r = r * 1103515245U + 12345U;
      p = static_cast<uint8_t>(std::clamp(int{p} + static_cast<int>((r >> 16) % 21) - 10, 0, 255));
    }
    return g;
  }
};

TEST(Shifts, AScrolledPageIsFoundMovedAndOnlyTheNewStripIsLeftToRead) {
  const Desk d;
  ASSERT_FALSE(d.page.empty());
  ASSERT_GT(d.page.height, Desk::kViewH + 200);
  struct Case {
    const char* what;
    int from, to;      // scroll offsets before and after
    bool laterClock;   // the clock beside the page changed too
    bool moved;        // a move is expected (dy = from - to)
  } cases[] = {
      {"one line down", 0, 17, false, true},
      {"three lines down, clock ticked", 20, 71, true, true},
      {"a few pixels", 50, 55, false, true},
      {"up again", 120, 60, false, true},
      {"half the window", 0, 200, true, true},
      {"not moved, only the clock", 30, 30, true, false},
      {"jumped further than the window", 0, 420, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Gray before = d.view(c.from, false, 1), after = d.view(c.to, c.laterClock, 2);
    const auto tiles = ChangedTiles(after, &before);
    const auto shifts = FindShifts(after, before, tiles);
    if (!c.moved) {
      EXPECT_TRUE(shifts.empty()) << "moved by " << shifts.at(0).dy;
      continue;
    }
    ASSERT_EQ(shifts.size(), 1u);
    const int dy = c.from - c.to;
    EXPECT_EQ(shifts[0].dy, dy);
    SCOPED_TRACE(::testing::Message() << "area " << shifts[0].area.x << "," << shifts[0].area.y << " " << shifts[0].area.w << "x" << shifts[0].area.h);
    const Box view{Desk::kLeft, Desk::kTop, Desk::kViewW, Desk::kViewH};
    const Box tileView{view.x - kTileSize, view.y - 4, view.w + 2 * kTileSize, view.h + 8};
    EXPECT_TRUE(contains(tileView, shifts[0].area))
        << "only the window's rows move (in whole tile columns, the blank rows around them too), not its title bar";
    // What is left changed: the strip that came into view (and the clock).
    const Box strip = dy < 0 ? Box{view.x, view.bottom() + dy, view.w, -dy} : Box{view.x, view.y, view.w, dy};
    const Box clock{780, 480, 120, 40};
    const Gray moved = ApplyShifts(before, shifts);
    const auto left = ChangedTiles(after, &moved);
    EXPECT_GT(countTrue(left), 0);
    EXPECT_LT(countTrue(left), countTrue(tiles));
    for (const Box& t : TileBoxes(left, after.width, after.height)) {
      const Box near{strip.x, strip.y - kTileSize, strip.w, strip.h + 2 * kTileSize};
      EXPECT_TRUE(overlaps(t, near) || overlaps(t, clock)) << "tile at " << t.x << "," << t.y;
    }
  }
  const Gray still = d.view(10, false, 3);
  EXPECT_TRUE(FindShifts(still, still, ChangedTiles(still, &still)).empty()) << "nothing changed";
  EXPECT_TRUE(FindShifts(still, Blank(10, 10, 0), ChangedTiles(still, nullptr)).empty()) << "another size";
}

TEST(Shifts, WordsMoveWithTheirAreaAndThoseItCoversGo) {
  // 1000 x 1000; the area x 100-600, y 100-500 shows what was 50 rows lower.
  const Shift up{{100, 100, 500, 400}, -50};
  struct Case {
    db::WordBox word;
    bool kept;
    float y;  // afterwards, when kept
  } cases[] = {
      {{"moved", 0.2F, 0.3F, 0.1F, 0.02F}, true, 0.25F},
      {{"scrolled_in_from_below", 0.2F, 0.52F, 0.1F, 0.02F}, true, 0.47F},
      {{"scrolled_out_at_the_top", 0.2F, 0.11F, 0.1F, 0.02F}, false, 0},
      {{"beside", 0.7F, 0.3F, 0.1F, 0.02F}, true, 0.3F},
      {{"below", 0.2F, 0.8F, 0.1F, 0.02F}, true, 0.8F},
  };
  for (const Case& c : cases) {
    const auto out = ShiftWords(std::span(&c.word, 1), std::span(&up, 1), 1000, 1000);
    ASSERT_EQ(out.size(), c.kept ? 1u : 0u) << c.word.Text;
    if (c.kept) {
      EXPECT_NEAR(out[0].Y, c.y, 1e-5) << c.word.Text;
    }
  }
  const db::WordBox w{"still", 0.2F, 0.3F, 0.1F, 0.02F};
  EXPECT_EQ(ShiftWords(std::span(&w, 1), {}, 1000, 1000).at(0), w);
}

// The screens a slot showed lately: a program brought back is compared with
// how it looked last, and the oldest screen goes when a fifth one comes.
TEST(RecentImages, TheClosestScreenIsComparedWithAndReplacedByWhatWasRead) {
  RecentImages kept;
  EXPECT_EQ(kept.Closest(Blank(64, 64, 255)), nullptr);
  auto screen = [](int variant, int extra) {
    Gray g = Blank(256, 64, 255);
    for (int x = 0; x < 256; ++x)
      for (int y = 0; y < 32; ++y)
        if ((x / 32) % 5 == variant) g.pixels[static_cast<size_t>(y) * 256 + static_cast<size_t>(x)] = 0;
    if (extra > 0) g.pixels[static_cast<size_t>(40) * 256 + static_cast<size_t>(extra)] = 0;
    return g;
  };
  for (int v = 0; v < 4; ++v) kept.Keep(nullptr, Seen{screen(v, 0), {{std::to_string(v), 0, 0, 0.1F, 0.1F}}}, false);
  ASSERT_EQ(kept.size(), 4u);
  // Program 1 again, one pixel more: its own last image is the closest.
  const Gray back = screen(1, 100);
  const Seen* prev = kept.Closest(back);
  ASSERT_NE(prev, nullptr);
  EXPECT_EQ(prev->words.at(0).Text, "1");
  kept.Keep(prev, Seen{back, {{"1b", 0, 0, 0.1F, 0.1F}}}, true);
  EXPECT_EQ(kept.size(), 4u) << "replaced, not added";
  EXPECT_EQ(kept.Closest(back)->words.at(0).Text, "1b");
  EXPECT_EQ(kept.Closest(screen(0, 0))->words.at(0).Text, "0");
  // A fifth program: the screen read longest ago (program 0) goes.
  // Another program compared with the closest screen does not take its
  // place; the screen read longest ago (program 0) goes instead.
  prev = kept.Closest(screen(4, 0));
  ASSERT_NE(prev, nullptr);
  kept.Keep(prev, Seen{screen(4, 0), {{"4", 0, 0, 0.1F, 0.1F}}}, false);
  EXPECT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept.Closest(screen(4, 0))->words.at(0).Text, "4");
  EXPECT_EQ(kept.Closest(back)->words.at(0).Text, "1b");
  EXPECT_EQ(kept.Closest(screen(2, 0))->words.at(0).Text, "2");
  EXPECT_EQ(kept.Closest(screen(3, 0))->words.at(0).Text, "3");
  EXPECT_NE(kept.Closest(screen(0, 0))->words.at(0).Text, "0");
  EXPECT_EQ(kept.Closest(Blank(10, 10, 0)), nullptr) << "another size";
}

}  // namespace
}  // namespace kestrune::ocr
