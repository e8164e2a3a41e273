#include "capture/change.h"

#include <algorithm>
#include <cmath>

namespace kestrune::capture {

CellGrid cellGrid(const Frame& f) {
  CellGrid g;
  if (f.width <= 0 || f.height <= 0) return g;
  g.w = (f.width + kCellPixels - 1) / kCellPixels;
  g.h = (f.height + kCellPixels - 1) / kCellPixels;
  g.cells = downsample(f, g.w, g.h);
  return g;
}

std::vector<float> tileRmse(const CellGrid& a, const CellGrid& b) {
  if (a.w != b.w || a.h != b.h || a.cells.size() != b.cells.size()) return {};
  const int tw = (a.w + kTileCells - 1) / kTileCells, th = (a.h + kTileCells - 1) / kTileCells;
  std::vector<double> sums(static_cast<size_t>(tw) * th, 0.0);
  for (int y = 0; y < a.h; ++y) {
    const float* pa = a.cells.data() + static_cast<size_t>(y) * a.w;
    const float* pb = b.cells.data() + static_cast<size_t>(y) * b.w;
    double* row = sums.data() + static_cast<size_t>(y / kTileCells) * tw;
    for (int x = 0; x < a.w; ++x) {
      const auto d = static_cast<double>(pa[x] - pb[x]);
      row[x / kTileCells] += d * d;
    }
  }
  std::vector<float> out(sums.size());
  for (int ty = 0; ty < th; ++ty) {
    const int rows = std::min(kTileCells, a.h - ty * kTileCells);
    for (int tx = 0; tx < tw; ++tx) {
      const int cols = std::min(kTileCells, a.w - tx * kTileCells);
      const size_t i = static_cast<size_t>(ty) * tw + tx;
      out[i] = static_cast<float>(std::sqrt(sums[i] / (rows * cols)));
    }
  }
  return out;
}

Verdict ChangeWatch::look(const Frame& f, double threshold, Deadline now) {
  current_ = cellGrid(f);
  const std::vector<float> tiles = tileRmse(current_, reference_);
  // Nothing to compare with (the first frame, or the display changed size).
  if (tiles.empty() || reference_.cells.empty()) return {Change::Changed, 0};
  if (recentUntil_.size() != current_.cells.size()) recentUntil_.assign(current_.cells.size(), Deadline::min());

  Verdict v;
  std::vector<size_t> changed;
  for (size_t i = 0; i < tiles.size(); ++i) {
    v.rmse = std::max(v.rmse, static_cast<double>(tiles[i]));
    if (tiles[i] >= threshold) changed.push_back(i);
  }
  if (changed.empty()) return v;
  v.change = Change::Changed;
  if (changed.size() > static_cast<size_t>(kSmallTiles)) return v;

  // A small change is in place when at least half of the cells that changed
  // by the threshold took part in a small change lately: a cursor blinks in
  // the same cells, a clock's hand leaves cells it came through. Cells, not
  // tiles: the next line of text lies in the tiles of the line above, but in
  // cells of its own.
  const int tw = (current_.w + kTileCells - 1) / kTileCells;
  size_t cells = 0, recent = 0;
  for (size_t t : changed) {
    const int x0 = static_cast<int>(t % tw) * kTileCells, y0 = static_cast<int>(t / tw) * kTileCells;
    for (int y = y0; y < std::min(y0 + kTileCells, current_.h); ++y) {
      for (int x = x0; x < std::min(x0 + kTileCells, current_.w); ++x) {
        const size_t c = static_cast<size_t>(y) * current_.w + x;
        if (std::abs(current_.cells[c] - reference_.cells[c]) < threshold) continue;
        ++cells;
        if (now < recentUntil_[c]) ++recent;
        recentUntil_[c] = now + kRecentFor;
      }
    }
  }
  const bool inPlace = recent * 2 >= cells;
  // Such a change is not lost, only held back until a minute after the last store.
  if (inPlace && lastStored_ && now - *lastStored_ < kRecurringEvery) v.change = Change::Recurring;
  return v;
}

void ChangeWatch::stored(Deadline now) {
  reference_ = std::move(current_);
  current_ = {};
  lastStored_ = now;
}

}  // namespace kestrune::capture
