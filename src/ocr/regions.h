// The pure half of text recognition: which parts of a shot need to be read
// again, how they are prepared for the engine, and how the words of the
// unchanged rest are carried over from the last shot of the same slot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "db/text.h"

namespace kestrune::ocr {

// A grey image, one byte a pixel, rows packed.
struct Gray {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;

  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
  bool empty() const { return width <= 0 || height <= 0; }
};

// A rectangle in pixels of an image.
struct Box {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Box&) const = default;
  int right() const { return x + w; }
  int bottom() const { return y + h; }
  bool empty() const { return w <= 0 || h <= 0; }
};

inline constexpr int kTileSize = 32;
// A grey step of this much or more is a change (JPEG's noise on unchanged
// content stays below it); a tile whose values span less holds no text.
inline constexpr int kChangeStep = 40;
inline constexpr int kInkSpan = 48;

// A grey step of this much or more is a change between content that moved:
// JPEG cuts moved text into other blocks, and its noise on them reaches
// beyond kChangeStep at low quality; a changed letter still differs by more.
inline constexpr int kMovedChangeStep = 100;

// A part of the image whose content moved up or down since the previous
// image of the slot (a page scrolled, a terminal that printed lines): within
// `area` (pixels of the new image) each row shows the previous image's row
// `dy` higher up (dy < 0: the content moved up).
struct Shift {
  Box area;
  int dy = 0;
  bool operator==(const Shift&) const = default;
};

// The tiles of the image (kTileSize, the last row and column cut short) that
// hold text-like contrast and differ from the previous image of the same
// slot. Without a previous image of the same size every tile with contrast
// counts. Row-major, (width+31)/32 by (height+31)/32.
// Within `moved` (the areas of a previous image moved along by ApplyShifts),
// pixels change only from kMovedChangeStep.
std::vector<bool> ChangedTiles(const Gray& now, const Gray* previous, int step = kChangeStep,
                               std::span<const Shift> moved = {});

// The moved parts among the changed tiles: each run of changed tile columns
// is matched row by row against the previous image, and a move that most of
// its text rows agree on is taken. Rows that show new content (the strip
// scrolled into view) lie outside the areas.
std::vector<Shift> FindShifts(const Gray& now, const Gray& previous, const std::vector<bool>& tiles);

// The previous image with the moved areas moved: what the new image would be
// if nothing but the moves had happened. Compared with the new image it
// leaves only the newly shown rows as changed.
Gray ApplyShifts(const Gray& previous, std::span<const Shift> shifts);

// The previous words (fractions of the image) moved along with their areas;
// words the moves covered go.
std::vector<db::WordBox> ShiftWords(std::span<const db::WordBox> words, std::span<const Shift> shifts, int imageW,
                                    int imageH);

// The changed tiles as rectangles in pixels.
std::vector<Box> TileBoxes(const std::vector<bool>& tiles, int width, int height);

// The changed tiles, each cut down to the rows in which a pixel differs from
// the previous image by step or more (whole tiles without one): a line typed
// under others is then read alone, not with the lines sharing its tiles.
std::vector<Box> ChangedRows(const Gray& now, const Gray* previous, const std::vector<bool>& tiles,
                             int step = kChangeStep, std::span<const Shift> moved = {});

// The changed tiles grown to the whole text lines they touch (up and down to
// the nearest row without contrast, sideways until a gap wider than a word
// gap), merged into rectangles that do not overlap.
std::vector<Box> GrowRegions(const Gray& img, const std::vector<bool>& tiles);

// The parts of the regions that changed: each region split into its text
// lines at the rows without text between them, and kept where a line holds
// a changed row (ChangedRows) or the changed rows themselves lie between
// lines. A line typed under others is read alone; the lines around it keep
// their words. A region without a changed row is kept whole.
std::vector<Box> ChangedLines(const Gray& img, std::span<const Box> regions, std::span<const Box> changedRows);

// True when the region's most common grey value is dark: light text on a
// dark background, which the engine reads far better inverted.
bool IsDark(const Gray& img, const Box& r);

// The region copied out (inverted when dark), ready for the engine.
Gray Crop(const Gray& img, const Box& r);

// A word found in a region: its box in pixels of the region's crop.
struct RegionWord {
  std::string text;
  Box box;
};

// Region words as boxes in fractions of the whole image.
std::vector<db::WordBox> MapWords(std::span<const RegionWord> words, const Box& region, int imageW, int imageH);

// The previous shot's words (fractions of its image) whose boxes touch none of
// the given rectangles (pixels of the new image, same size): the regions read
// again and the changed tiles, so that a word wiped away goes too.
std::vector<db::WordBox> CarryOver(std::span<const db::WordBox> previous, std::span<const Box> regions, int imageW,
                                   int imageH);

// The words laid out as text: words on one line (vertical centres within half
// a word height) joined by spaces, left to right, lines top to bottom joined
// by '\n'. The words come back in that reading order.
db::ShotText Compose(std::vector<db::WordBox> words);

}  // namespace kestrune::ocr
