// Whether a display changed visibly since its last stored frame, judged
// where it changed: a typed line moves few pixels of a large screen, so the
// frame is compared tile by tile, and the largest tile's RMSE is measured
// against the threshold. A small change that keeps coming back in place (a
// blinking text cursor, a ticking clock) is stored at most once a minute.
#pragma once

#include <chrono>
#include <optional>
#include <vector>

#include "capture/frame.h"
#include "common/chan.h"

namespace kestrune::capture {

// Cells of about 8 x 8 pixels, tiles of 8 x 8 cells (64 x 64 pixels).
inline constexpr int kCellPixels = 8;
inline constexpr int kTileCells = 8;
// A change of at most this many tiles (256 x 256 pixels) counts as small.
inline constexpr int kSmallTiles = 16;
// How long a cell that took part in a small change stays "in place".
inline constexpr std::chrono::seconds kRecentFor{120};
// A small change in place is held back until this long after the last store.
inline constexpr std::chrono::seconds kRecurringEvery{60};

// The frame's grey cells: its width and height in cells and the values.
struct CellGrid {
  int w = 0, h = 0;
  Thumbnail cells;
};
CellGrid cellGrid(const Frame& f);

// The RMSE of each tile of two grids of the same size, row-major, tiles of
// kTileCells x kTileCells cells (smaller at the right and bottom edge).
// Empty when the sizes differ.
std::vector<float> tileRmse(const CellGrid& a, const CellGrid& b);

enum class Change { None, Recurring, Changed };

struct Verdict {
  Change change = Change::None;
  double rmse = 0;  // the largest tile RMSE; 0 when there was nothing to compare with
};

// One display's change detection: the cells of its last stored frame and the
// cells that took part in small changes lately.
class ChangeWatch {
 public:
  // Compares the frame with the last stored one. The frame's cells are kept
  // until stored() or the next look().
  Verdict look(const Frame& f, double threshold, Deadline now);
  // The frame looked at last was stored: it becomes the reference.
  void stored(Deadline now);

 private:
  CellGrid reference_;
  CellGrid current_;
  std::vector<Deadline> recentUntil_;  // per cell; a cell is recent while now is before it
  std::optional<Deadline> lastStored_;
};

}  // namespace kestrune::capture
