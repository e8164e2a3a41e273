#include "ocr/read.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrune::ocr {

namespace {

// Screens kept per slot: an editor, a browser, a mail program and one more
// (a 1080p image is 2 MB).
constexpr size_t kKeptImages = 4;

}  // namespace

const Seen* RecentImages::Closest(const Gray& img) const {
  const Seen* best = nullptr;
  size_t bestTiles = 0;
  for (const Seen& s : seen_) {
    if (s.image.width != img.width || s.image.height != img.height) continue;
    const std::vector<bool> tiles = ChangedTiles(img, &s.image);
    const auto n = static_cast<size_t>(std::count(tiles.begin(), tiles.end(), true));
    if (best == nullptr || n < bestTiles) best = &s, bestTiles = n;
  }
  return best;
}

void RecentImages::Keep(const Seen* replaced, Seen seen, bool sameScreen) {
  auto it = std::find_if(seen_.begin(), seen_.end(), [replaced](const Seen& s) { return &s == replaced; });
  if (it != seen_.end() && sameScreen) seen_.erase(it);
  seen_.insert(seen_.begin(), std::move(seen));
  if (seen_.size() > kKeptImages) seen_.pop_back();
}

ReadPlan PlanRead(const Gray& img, const Seen* prev, bool followMoves) {
  ReadPlan plan;
  if (prev != nullptr && (prev->image.width != img.width || prev->image.height != img.height)) prev = nullptr;
  std::vector<bool> tiles = ChangedTiles(img, prev ? &prev->image : nullptr);
  plan.changedTiles = static_cast<int>(std::count(tiles.begin(), tiles.end(), true));
  // Where pixels changed: the tiles cut to their changed rows.
  std::vector<Box> seeds;
  if (prev) {
    // A scrolled page: compared with the previous image moved along, only
    // the strip that came into view is left to read.
    std::vector<Shift> shifts = followMoves ? FindShifts(img, prev->image, tiles) : std::vector<Shift>{};
    std::vector<bool> left;
    Gray moved;
    if (!shifts.empty()) {
      moved = ApplyShifts(prev->image, shifts);
      // Within the moved areas, JPEG's noise on moved text is not a change.
      left = ChangedTiles(img, &moved, kChangeStep, shifts);
    }
    // A move that leaves more to read than none was taken for a wrong one.
    if (!shifts.empty() && std::count(left.begin(), left.end(), true) < std::count(tiles.begin(), tiles.end(), true)) {
      tiles = std::move(left);
      plan.carried = ShiftWords(prev->words, shifts, img.width, img.height);
      seeds = ChangedRows(img, &moved, tiles, kChangeStep, shifts);
      plan.shifts = std::move(shifts);
    } else {
      plan.carried = prev->words;
      seeds = ChangedRows(img, &prev->image, tiles);
    }
  } else {
    seeds = ChangedRows(img, nullptr, tiles);
  }
  plan.leftTiles = static_cast<int>(std::count(tiles.begin(), tiles.end(), true));
  plan.regions = ChangedLines(img, GrowRegions(img, tiles), seeds);
  if (prev) {
    std::vector<Box> gone = std::move(seeds);
    gone.insert(gone.end(), plan.regions.begin(), plan.regions.end());
    plan.carried = CarryOver(plan.carried, gone, img.width, img.height);
  }
  return plan;
}

Result<db::ShotText> ReadChanged(Engine& engine, const Gray& img, const Seen* prev, const CancelFn& cancelled,
                                 ReadFigures* figures, bool followMoves) {
  ReadPlan plan = PlanRead(img, prev, followMoves);
  if (figures) figures->shifts += static_cast<int>(plan.shifts.size());
  const std::vector<Box>& regions = plan.regions;
  std::vector<db::WordBox> words = std::move(plan.carried);
  for (const Box& r : regions) {
    auto found = engine.Read(Crop(img, r), cancelled);
    if (!found) return fail(found.error());
    auto mapped = MapWords(*found, r, img.width, img.height);
    words.insert(words.end(), std::make_move_iterator(mapped.begin()), std::make_move_iterator(mapped.end()));
    if (figures) {
      figures->pixelsRead += int64_t{r.w} * r.h;
      ++figures->regions;
    }
  }
  return Compose(std::move(words));
}

}  // namespace kestrune::ocr
