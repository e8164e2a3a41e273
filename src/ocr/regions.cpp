#include "ocr/regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kestrune::ocr {

namespace {

// A line's rows stop at the first row without contrast, but never more than
// this far beyond the tile (a photo has no blank rows).
constexpr int kMaxGrowY = 48;
// A margin around each region: the engine finds glyphs touching the edge
// poorly.
constexpr int kMargin = 4;

int tilesAcross(int w) { return (w + kTileSize - 1) / kTileSize; }

// The contrast of a run of pixels: max - min.
struct Span {
  int lo = 255, hi = 0;
  void add(int v) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  int span() const { return hi >= lo ? hi - lo : 0; }
};

bool rowBlank(const Gray& img, int y, int x0, int x1) {
  Span s;
  for (int x = x0; x < x1; ++x) s.add(img.at(x, y));
  return s.span() < kInkSpan;
}

bool columnBlank(const Gray& img, int x, int y0, int y1) {
  Span s;
  for (int y = y0; y < y1; ++y) s.add(img.at(x, y));
  return s.span() < kInkSpan;
}

bool overlap(const Box& a, const Box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

Box unite(const Box& a, const Box& b) {
  const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}

Box clampTo(Box b, int w, int h) {
  const int x0 = std::clamp(b.x, 0, w), y0 = std::clamp(b.y, 0, h);
  const int x1 = std::clamp(b.right(), 0, w), y1 = std::clamp(b.bottom(), 0, h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Grows a tile up and down to the blank rows around its lines, then sideways
// to the ends of those lines: a run of blank columns as wide as the line
// height (wider than any word gap) ends it.
Box growTile(const Gray& img, Box b) {
  int y0 = b.y, y1 = b.bottom();
  const int top = std::max(0, b.y - kMaxGrowY), bottom = std::min(img.height, b.bottom() + kMaxGrowY);
  while (y0 > top && !rowBlank(img, y0 - 1, b.x, b.right())) --y0;
  while (y1 < bottom && !rowBlank(img, y1, b.x, b.right())) ++y1;
  const int gap = std::max(12, std::min(y1 - y0, 3 * kTileSize));
  int x0 = b.x, x1 = b.right();
  for (int blank = 0; x0 > 0 && blank < gap; --x0) blank = columnBlank(img, x0 - 1, y0, y1) ? blank + 1 : 0;
  for (int blank = 0; x1 < img.width && blank < gap; ++x1) blank = columnBlank(img, x1, y0, y1) ? blank + 1 : 0;
  return {x0, y0, x1 - x0, y1 - y0};
}

// Merges until no two boxes overlap.
std::vector<Box> merge(std::vector<Box> boxes) {
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < boxes.size() && !merged; ++i) {
      for (size_t j = i + 1; j < boxes.size(); ++j) {
        if (!overlap(boxes[i], boxes[j])) continue;
        boxes[i] = unite(boxes[i], boxes[j]);
        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
  return boxes;
}

}  // namespace

namespace {

// Whether the pixel at (x, y) differs: by step, or within a moved area by
// kMovedChangeStep.
bool pixelChanged(const Gray& now, const Gray& previous, int x, int y, int step, std::span<const Shift> moved) {
  const int d = std::abs(int{now.at(x, y)} - int{previous.at(x, y)});
  if (d < step) return false;
  if (d >= kMovedChangeStep || moved.empty()) return true;
  return std::none_of(moved.begin(), moved.end(), [&](const Shift& s) {
    return x >= s.area.x && x < s.area.right() && y >= s.area.y && y < s.area.bottom();
  });
}

}  // namespace

std::vector<bool> ChangedTiles(const Gray& now, const Gray* previous, int step, std::span<const Shift> moved) {
  const int tw = tilesAcross(now.width), th = tilesAcross(now.height);
  std::vector<bool> tiles(static_cast<size_t>(tw) * static_cast<size_t>(th), false);
  const bool compare = previous != nullptr && previous->width == now.width && previous->height == now.height;
  for (int ty = 0; ty < th; ++ty) {
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = tx * kTileSize, y0 = ty * kTileSize;
      const int x1 = std::min(now.width, x0 + kTileSize), y1 = std::min(now.height, y0 + kTileSize);
      bool differs = !compare;
      for (int y = y0; y < y1 && !differs; ++y) {
        for (int x = x0; x < x1; ++x) {
          if (pixelChanged(now, *previous, x, y, step, moved)) {
            differs = true;
            break;
          }
        }
      }
      tiles[static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(tx)] = differs;
    }
  }
  return tiles;
}

std::vector<Box> TileBoxes(const std::vector<bool>& tiles, int width, int height) {
  const int tw = tilesAcross(width);
  std::vector<Box> out;
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (!tiles[i]) continue;
    const int tx = static_cast<int>(i % static_cast<size_t>(tw)), ty = static_cast<int>(i / static_cast<size_t>(tw));
    out.push_back(clampTo({tx * kTileSize, ty * kTileSize, kTileSize, kTileSize}, width, height));
  }
  return out;
}

std::vector<Box> ChangedRows(const Gray& now, const Gray* previous, const std::vector<bool>& tiles, int step,
                             std::span<const Shift> moved) {
  std::vector<Box> out = TileBoxes(tiles, now.width, now.height);
  if (previous == nullptr || previous->width != now.width || previous->height != now.height) return out;
  for (Box& t : out) {
    int y0 = t.bottom(), y1 = t.y;
    for (int y = t.y; y < t.bottom(); ++y) {
      for (int x = t.x; x < t.right(); ++x) {
        if (pixelChanged(now, *previous, x, y, step, moved)) {
          y0 = std::min(y0, y);
          y1 = y + 1;
          break;
        }
      }
    }
    if (y1 > y0) t = {t.x, y0, t.w, y1 - y0};
  }
  return out;
}

std::vector<Box> GrowRegions(const Gray& img, const std::vector<bool>& tiles) {
  std::vector<Box> grown;
  for (const Box& t : TileBoxes(tiles, img.width, img.height)) {
    Span s;
    for (int y = t.y; y < t.bottom(); ++y)
      for (int x = t.x; x < t.right(); ++x) s.add(img.at(x, y));
    if (s.span() < kInkSpan) continue;  // nothing to read: a blank or flat tile
    Box b = growTile(img, t);
    grown.push_back(clampTo({b.x - kMargin, b.y - kMargin, b.w + 2 * kMargin, b.h + 2 * kMargin}, img.width, img.height));
  }
  return merge(std::move(grown));
}

namespace {

// A pixel this far from the background is part of a letter's stroke; JPEG's
// ringing around text at low quality stays well below it.
constexpr int kStrokeStep = 96;
// Pixels off the background that a row without text may hold: window
// borders and rules that cross the lines.
constexpr int kBorderPixels = 3;

uint8_t background(const Gray& img, const Box& r) {
  std::array<int64_t, 256> hist{};
  for (int y = r.y; y < r.bottom(); ++y) {
    const uint8_t* row = &img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width)];
    for (int x = r.x; x < r.right(); ++x) ++hist[row[x]];
  }
  return static_cast<uint8_t>(std::max_element(hist.begin(), hist.end()) - hist.begin());
}

// How many pixels of the row within r are at least `step` off the background.
int offBackground(const Gray& img, const Box& r, int y, int bg, int step) {
  const uint8_t* row = &img.pixels[static_cast<size_t>(y) * static_cast<size_t>(img.width)];
  int n = 0;
  for (int x = r.x; x < r.right(); ++x) n += std::abs(int{row[x]} - bg) >= step ? 1 : 0;
  return n;
}

}  // namespace

std::vector<Box> ChangedLines(const Gray& img, std::span<const Box> regions, std::span<const Box> changedRows) {
  std::vector<Box> out;
  for (const Box& r : regions) {
    std::vector<char> changed(static_cast<size_t>(r.h), 0);
    bool any = false;
    for (const Box& c : changedRows) {
      if (c.x >= r.right() || r.x >= c.right()) continue;
      for (int y = std::max(c.y, r.y); y < std::min(c.bottom(), r.bottom()); ++y) {
        changed[static_cast<size_t>(y - r.y)] = 1;
        any = true;
      }
    }
    if (!any || std::all_of(changed.begin(), changed.end(), [](char c) { return c != 0; })) {
      out.push_back(r);
      continue;
    }
    const int bg = background(img, r);
    // Rows with strokes of text, and rows with only the faint edges of letters.
    std::vector<char> stroke(static_cast<size_t>(r.h)), faint(static_cast<size_t>(r.h));
    for (int i = 0; i < r.h; ++i) {
      stroke[static_cast<size_t>(i)] = offBackground(img, r, r.y + i, bg, kStrokeStep) > kBorderPixels;
      faint[static_cast<size_t>(i)] = offBackground(img, r, r.y + i, bg, kInkSpan) > kBorderPixels;
    }
    // A line (a run of rows with strokes) with a changed row is kept whole.
    std::vector<char> keep = changed;
    for (int i = 0; i < r.h;) {
      if (!stroke[static_cast<size_t>(i)]) {
        ++i;
        continue;
      }
      int end = i;
      bool touched = false;
      for (; end < r.h && stroke[static_cast<size_t>(end)]; ++end) touched |= changed[static_cast<size_t>(end)] != 0;
      if (touched) std::fill(keep.begin() + i, keep.begin() + end, 1);
      i = end;
    }
    // Each run of kept rows, out over the faint edges of its letters and a
    // margin of blank rows, stopping short of the next line's edges.
    for (int i = 0; i < r.h;) {
      if (!keep[static_cast<size_t>(i)]) {
        ++i;
        continue;
      }
      int end = i;
      while (end < r.h && keep[static_cast<size_t>(end)]) ++end;
      const auto outward = [&](int from, int dir) {
        int at = from;
        bool blankSeen = false;
        for (int n = 0; n < kMargin; ++n) {
          const int next = at + dir;
          if (next < 0 || next >= r.h || keep[static_cast<size_t>(next)] || stroke[static_cast<size_t>(next)]) break;
          const bool edge = faint[static_cast<size_t>(next)] != 0;
          if (edge && blankSeen) break;
          blankSeen |= !edge;
          at = next;
        }
        return at;
      };
      const int top = outward(i, -1), bottom = outward(end - 1, 1);
      out.push_back({r.x, r.y + top, r.w, bottom + 1 - top});
      i = end;
    }
  }
  return out;
}

namespace {

// A row of a moved area shows the same content when no more than this share
// of its pixels (and a few more) differ by a change step: a scroll bar's
// thumb or a blinking cursor does not undo a match.
constexpr int kRowMismatchShare = 100;
// A move is believed when at least this many rows with text agree on it: a
// line of small text has about ten.
constexpr int kMinMovedRows = 8;
// Of the rows with text that have a row to come from, at least one in this
// many must match (the rest came into view).
constexpr int kMinMovedShare = 3;
// Candidate moves, those most rows vote for, checked pixel by pixel (a list's
// rows look alike, so the right move is not always among the first few).
constexpr int kCandidates = 8;
// Rows with text that differ across their width in a row end a moved area.
constexpr int kMismatchedRun = 4;

const uint8_t* rowOf(const Gray& g, int y) { return &g.pixels[static_cast<size_t>(y) * static_cast<size_t>(g.width)]; }

// What a row between x0 and x1 looks like, cheaply: its sum and the sum of
// its steps from pixel to pixel (the text on it), and whether it has contrast.
struct RowSig {
  int64_t sum = 0, edges = 0;
  bool ink = false;
};

RowSig signature(const Gray& g, int y, int x0, int x1) {
  RowSig out;
  const uint8_t* row = rowOf(g, y);
  Span s;
  for (int x = x0; x < x1; ++x) {
    out.sum += row[x];
    if (x > x0) out.edges += std::abs(int{row[x]} - int{row[x - 1]});
    s.add(row[x]);
  }
  out.ink = s.span() >= kInkSpan;
  return out;
}

bool similar(const RowSig& a, const RowSig& b, int width) {
  const int64_t edgeTol = std::max<int64_t>(64, std::max(a.edges, b.edges) / 6);
  return a.ink && b.ink && std::abs(a.sum - b.sum) <= int64_t{4} * width && std::abs(a.edges - b.edges) <= edgeTol;
}

bool rowsMatch(const Gray& now, int y, const Gray& prev, int py, int x0, int x1, bool strict = false) {
  const uint8_t* a = rowOf(now, y);
  const uint8_t* b = rowOf(prev, py);
  const int allowed = strict ? 0 : 2 + (x1 - x0) / kRowMismatchShare;
  int off = 0;
  for (int x = x0; x < x1; ++x) {
    if (std::abs(int{a[x]} - int{b[x]}) >= kChangeStep && ++off > allowed) return false;
  }
  return true;
}

// Rows that differ across most of their width: a bar, not moved text
// under JPEG's noise.
bool rowsDiffer(const Gray& now, int y, const Gray& prev, int py, int x0, int x1) {
  const uint8_t* a = rowOf(now, y);
  const uint8_t* b = rowOf(prev, py);
  int off = 0;
  for (int x = x0; x < x1; ++x) off += std::abs(int{a[x]} - int{b[x]}) >= kChangeStep ? 1 : 0;
  return off * 2 > x1 - x0;
}

// The runs of tile columns with a changed tile (a gap of one column does not
// end a run: the space between two words), each as the box of its changed
// tiles.
std::vector<Box> changedColumns(const std::vector<bool>& tiles, int width, int height) {
  const int tw = tilesAcross(width), th = tilesAcross(height);
  std::vector<Box> out;
  int tx = 0;
  while (tx < tw) {
    auto columnTop = [&](int c) {
      for (int ty = 0; ty < th; ++ty)
        if (tiles[static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(c)]) return ty;
      return -1;
    };
    if (columnTop(tx) < 0) {
      ++tx;
      continue;
    }
    int end = tx + 1;
    while (end < tw && (columnTop(end) >= 0 || (end + 1 < tw && columnTop(end + 1) >= 0))) ++end;
    int ty0 = th, ty1 = -1;
    for (int c = tx; c < end; ++c) {
      for (int ty = 0; ty < th; ++ty) {
        if (!tiles[static_cast<size_t>(ty) * static_cast<size_t>(tw) + static_cast<size_t>(c)]) continue;
        ty0 = std::min(ty0, ty);
        ty1 = std::max(ty1, ty);
      }
    }
    out.push_back(clampTo({tx * kTileSize, ty0 * kTileSize, (end - tx) * kTileSize, (ty1 + 1 - ty0) * kTileSize},
                          width, height));
    tx = end;
  }
  return out;
}

// The move within one run of changed columns, if its rows agree on one.
std::optional<Shift> findShift(const Gray& now, const Gray& prev, const Box& b) {
  const int x0 = b.x, x1 = b.right(), h = now.height;
  std::vector<RowSig> mine(static_cast<size_t>(b.h)), theirs(static_cast<size_t>(h));
  for (int y = 0; y < b.h; ++y) mine[static_cast<size_t>(y)] = signature(now, b.y + y, x0, x1);
  for (int y = 0; y < h; ++y) theirs[static_cast<size_t>(y)] = signature(prev, y, x0, x1);
  // Each row with text votes for every move that brings a like row of the
  // previous image under it.
  std::vector<int> votes(static_cast<size_t>(2 * h), 0);
  for (int y = 0; y < b.h; ++y) {
    if (!mine[static_cast<size_t>(y)].ink) continue;
    for (int py = 0; py < h; ++py) {
      if (similar(mine[static_cast<size_t>(y)], theirs[static_cast<size_t>(py)], x1 - x0))
        ++votes[static_cast<size_t>(b.y + y - py + h)];
    }
  }
  votes[static_cast<size_t>(h)] = 0;  // no move: the tiles changed in place
  // Rows with text that match under a move, and the first and last of them.
  struct Tally {
    int rows = 0, first = -1, last = -1, ink = 0;
  };
  auto tally = [&](int dy) {
    Tally t;
    for (int y = b.y; y < b.bottom(); ++y) {
      const int py = y - dy;
      if (py < 0 || py >= h || !mine[static_cast<size_t>(y - b.y)].ink) continue;
      ++t.ink;
      if (!rowsMatch(now, y, prev, py, x0, x1)) continue;
      ++t.rows;
      if (t.first < 0) t.first = y;
      t.last = y;
    }
    return t;
  };
  const int still = tally(0).rows;
  std::optional<Shift> best;
  int bestRows = std::max(kMinMovedRows - 1, still);
  for (int k = 0; k < kCandidates; ++k) {
    const auto top = std::max_element(votes.begin(), votes.end());
    if (*top < kMinMovedRows) break;
    const int dy = static_cast<int>(top - votes.begin()) - h;
    *top = 0;
    const Tally t = tally(dy);
    // Most rows of a scrolled page match; a few sparse rows of another page
    // (the tops of capitals) may match by chance.
    if (t.rows <= bestRows || t.rows * kMinMovedShare < t.ink) continue;
    bestRows = t.rows;
    // Of the matching rows, the run that holds the most without rows in
    // between that differ across most of their width: a row of a title bar
    // that matched by chance does not take the bar into the moved area.
    int first = t.first, last = t.last;
    {
      int runFirst = -1, runLast = -1, runRows = 0, misses = 0, bestRun = 0;
      for (int y = t.first; y <= t.last + 1; ++y) {
        const bool end = y > t.last;
        if (end || (mine[static_cast<size_t>(y - b.y)].ink && rowsDiffer(now, y, prev, y - dy, x0, x1))) {
          if (end || ++misses >= kMismatchedRun) {
            if (runRows > bestRun) bestRun = runRows, first = runFirst, last = runLast;
            runFirst = -1, runRows = 0;
          }
          continue;
        }
        if (!mine[static_cast<size_t>(y - b.y)].ink || !rowsMatch(now, y, prev, y - dy, x0, x1)) continue;
        misses = 0;
        if (runFirst < 0) runFirst = y;
        runLast = y;
        ++runRows;
      }
    }
    // Out to the rows next to the text that moved along too: blank ones,
    // faint tops of letters.
    const auto moves = [&](int y) {
      return y - dy >= 0 && y - dy < h && rowsMatch(now, y, prev, y - dy, x0, x1, /*strict=*/true);
    };
    while (first > b.y && moves(first - 1)) --first;
    while (last + 1 < b.bottom() && moves(last + 1)) ++last;
    best = Shift{{x0, first, x1 - x0, last + 1 - first}, dy};
  }
  return best;
}

}  // namespace

std::vector<Shift> FindShifts(const Gray& now, const Gray& previous, const std::vector<bool>& tiles) {
  std::vector<Shift> out;
  if (previous.width != now.width || previous.height != now.height || now.empty()) return out;
  for (const Box& b : changedColumns(tiles, now.width, now.height)) {
    if (auto s = findShift(now, previous, b)) out.push_back(*s);
  }
  return out;
}

Gray ApplyShifts(const Gray& previous, std::span<const Shift> shifts) {
  Gray out = previous;
  for (const Shift& s : shifts) {
    for (int y = s.area.y; y < s.area.bottom(); ++y) {
      const int from = y - s.dy;
      if (from < 0 || from >= previous.height) continue;
      std::copy_n(rowOf(previous, from) + s.area.x, s.area.w,
                  &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(s.area.x)]);
    }
  }
  return out;
}

std::vector<db::WordBox> ShiftWords(std::span<const db::WordBox> words, std::span<const Shift> shifts, int imageW,
                                    int imageH) {
  std::vector<db::WordBox> out;
  const auto fw = static_cast<float>(imageW), fh = static_cast<float>(imageH);
  for (const db::WordBox& w : words) {
    const float cx = (w.X + w.W / 2) * fw, cy = (w.Y + w.H / 2) * fh;
    const Box b{static_cast<int>(std::floor(w.X * fw)), static_cast<int>(std::floor(w.Y * fh)),
                std::max(1, static_cast<int>(std::ceil(w.W * fw))), std::max(1, static_cast<int>(std::ceil(w.H * fh)))};
    bool keep = true;
    db::WordBox moved = w;
    for (const Shift& s : shifts) {
      const Box source{s.area.x, s.area.y - s.dy, s.area.w, s.area.h};
      if (cx >= static_cast<float>(source.x) && cx < static_cast<float>(source.right()) &&
          cy >= static_cast<float>(source.y) && cy < static_cast<float>(source.bottom())) {
        moved.Y = w.Y + static_cast<float>(s.dy) / fh;
        break;
      }
      if (overlap(b, s.area)) {
        keep = false;  // covered by what moved in
        break;
      }
    }
    if (keep) out.push_back(std::move(moved));
  }
  return out;
}

bool IsDark(const Gray& img, const Box& r) {
  std::array<int64_t, 256> hist{};
  for (int y = r.y; y < r.bottom(); ++y)
    for (int x = r.x; x < r.right(); ++x) ++hist[img.at(x, y)];
  const auto mode = std::max_element(hist.begin(), hist.end()) - hist.begin();
  return mode < 128;
}

Gray Crop(const Gray& img, const Box& r) {
  Gray out{r.w, r.h, std::vector<uint8_t>(static_cast<size_t>(r.w) * static_cast<size_t>(r.h))};
  const bool invert = IsDark(img, r);
  for (int y = 0; y < r.h; ++y) {
    const uint8_t* src = &img.pixels[static_cast<size_t>(r.y + y) * static_cast<size_t>(img.width) + r.x];
    uint8_t* dst = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(r.w)];
    for (int x = 0; x < r.w; ++x) dst[x] = invert ? static_cast<uint8_t>(255 - src[x]) : src[x];
  }
  return out;
}

std::vector<db::WordBox> MapWords(std::span<const RegionWord> words, const Box& region, int imageW, int imageH) {
  std::vector<db::WordBox> out;
  const auto fw = static_cast<float>(imageW), fh = static_cast<float>(imageH);
  for (const RegionWord& w : words) {
    const Box b = clampTo({w.box.x + region.x, w.box.y + region.y, w.box.w, w.box.h}, imageW, imageH);
    out.push_back({w.text, static_cast<float>(b.x) / fw, static_cast<float>(b.y) / fh, static_cast<float>(b.w) / fw,
                   static_cast<float>(b.h) / fh});
  }
  return out;
}

std::vector<db::WordBox> CarryOver(std::span<const db::WordBox> previous, std::span<const Box> regions, int imageW,
                                   int imageH) {
  std::vector<db::WordBox> out;
  for (const db::WordBox& w : previous) {
    const Box b{static_cast<int>(std::floor(w.X * static_cast<float>(imageW))),
                static_cast<int>(std::floor(w.Y * static_cast<float>(imageH))),
                std::max(1, static_cast<int>(std::ceil(w.W * static_cast<float>(imageW)))),
                std::max(1, static_cast<int>(std::ceil(w.H * static_cast<float>(imageH))))};
    if (std::none_of(regions.begin(), regions.end(), [&](const Box& r) { return overlap(b, r); })) out.push_back(w);
  }
  return out;
}

db::ShotText Compose(std::vector<db::WordBox> words) {
  std::sort(words.begin(), words.end(), [](const db::WordBox& a, const db::WordBox& b) {
    return std::pair(a.Y + a.H / 2, a.X) < std::pair(b.Y + b.H / 2, b.X);
  });
  // Lines by vertical centre, each then read left to right.
  std::vector<std::vector<db::WordBox>> lines;
  float lineMid = 0, lineH = 0;
  for (db::WordBox& w : words) {
    const float mid = w.Y + w.H / 2;
    if (lines.empty() || std::abs(mid - lineMid) > std::min(w.H, lineH) / 2) {
      lines.emplace_back();
      lineMid = mid;
      lineH = w.H;
    }
    lines.back().push_back(std::move(w));
  }
  db::ShotText out;
  for (auto& line : lines) {
    std::sort(line.begin(), line.end(), [](const db::WordBox& a, const db::WordBox& b) { return a.X < b.X; });
    if (!out.Text.empty()) out.Text += '\n';
    for (size_t i = 0; i < line.size(); ++i) {
      if (i > 0) out.Text += ' ';
      out.Text += line[i].Text;
    }
    for (auto& w : line) out.Words.push_back(std::move(w));
  }
  return out;
}

}  // namespace kestrune::ocr
