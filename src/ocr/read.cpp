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

Result<db::ShotText> ReadChanged(Engine& engine, const Gray& img, const Seen* prev, const CancelFn& cancelled,
                                 ReadFigures* figures, bool followMoves) {
  if (prev != nullptr && (prev->image.width != img.width || prev->image.height != img.height)) prev = nullptr;
  std::vector<bool> tiles = ChangedTiles(img, prev ? &prev->image : nullptr);
  std::vector<db::WordBox> carried;
  // Where pixels changed: the tiles cut to their changed rows.
  std::vector<Box> seeds;
  if (prev) {
    // A scrolled page: compared with the previous image moved along, only
    // the strip that came into view is left to read.
    std::vector<Shift> shifts = followMoves ? FindShifts(img, prev->image, tiles) : std::vector<Shift>{};
    std::vector<bool> left, inside;
    Gray moved;
    if (!shifts.empty()) {
      moved = ApplyShifts(prev->image, shifts);
      left = ChangedTiles(img, &moved);
      // Within the moved areas, JPEG's noise on moved text is not a change.
      const std::vector<bool> lenient = ChangedTiles(img, &moved, kMovedChangeStep);
      const std::vector<Box> boxes = TileBoxes(std::vector<bool>(left.size(), true), img.width, img.height);
      inside.assign(left.size(), false);
      for (size_t i = 0; i < left.size(); ++i) {
        const Box& t = boxes[i];
        inside[i] = std::any_of(shifts.begin(), shifts.end(), [&](const Shift& s) {
          return t.x >= s.area.x && t.y >= s.area.y && t.right() <= s.area.right() && t.bottom() <= s.area.bottom();
        });
        if (inside[i]) left[i] = lenient[i];
      }
    }
    // A move that leaves more to read than none was taken for a wrong one.
    if (!shifts.empty() && std::count(left.begin(), left.end(), true) < std::count(tiles.begin(), tiles.end(), true)) {
      tiles = std::move(left);
      carried = ShiftWords(prev->words, shifts, img.width, img.height);
      std::vector<bool> in(tiles.size()), out(tiles.size());
      for (size_t i = 0; i < tiles.size(); ++i) in[i] = tiles[i] && inside[i], out[i] = tiles[i] && !inside[i];
      seeds = ChangedRows(img, &moved, out);
      const std::vector<Box> movedSeeds = ChangedRows(img, &moved, in, kMovedChangeStep);
      seeds.insert(seeds.end(), movedSeeds.begin(), movedSeeds.end());
    } else {
      shifts.clear();
      carried = prev->words;
      seeds = ChangedRows(img, &prev->image, tiles);
    }
    if (figures) figures->shifts += static_cast<int>(shifts.size());
  } else {
    seeds = ChangedRows(img, nullptr, tiles);
  }
  const std::vector<Box> regions = ChangedLines(img, GrowRegions(img, tiles), seeds);
  std::vector<db::WordBox> words;
  if (prev) {
    std::vector<Box> gone = seeds;
    gone.insert(gone.end(), regions.begin(), regions.end());
    words = CarryOver(carried, gone, img.width, img.height);
  }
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
