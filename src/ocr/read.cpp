#include "ocr/read.h"

#include <iterator>
#include <utility>

namespace kestrune::ocr {

Result<db::ShotText> ReadChanged(Engine& engine, const Gray& img, const Seen* prev, const CancelFn& cancelled,
                                 ReadFigures* figures) {
  if (prev != nullptr && (prev->image.width != img.width || prev->image.height != img.height)) prev = nullptr;
  std::vector<bool> tiles = ChangedTiles(img, prev ? &prev->image : nullptr);
  std::vector<db::WordBox> carried;
  if (prev) {
    // A scrolled page: compared with the previous image moved along, only
    // the strip that came into view is left to read.
    const std::vector<Shift> shifts = FindShifts(img, prev->image, tiles);
    if (!shifts.empty()) {
      const Gray moved = ApplyShifts(prev->image, shifts);
      tiles = ChangedTiles(img, &moved);
      carried = ShiftWords(prev->words, shifts, img.width, img.height);
    } else {
      carried = prev->words;
    }
    if (figures) figures->shifts += static_cast<int>(shifts.size());
  }
  const std::vector<Box> regions = GrowRegions(img, tiles);
  std::vector<db::WordBox> words;
  if (prev) {
    std::vector<Box> gone = TileBoxes(tiles, img.width, img.height);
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
