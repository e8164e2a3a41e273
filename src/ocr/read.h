// One shot read as the worker reads it: only what changed since the last
// read image of the same slot, the text of the rest carried over (moved
// along where a page scrolled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/error.h"
#include "db/text.h"
#include "ocr/engine.h"
#include "ocr/regions.h"

namespace kestrune::ocr {

// The last image of a slot whose text was read, with that text's words.
struct Seen {
  Gray image;
  std::vector<db::WordBox> words;
};

// The last read images of a slot, one for each screen it showed lately
// (the programs the user switches between), newest first: a program brought
// back to the front is compared with how it looked, not read whole again.
class RecentImages {
 public:
  // The kept image of the same size that differs from img in the fewest
  // tiles; null when there is none.
  const Seen* Closest(const Gray& img) const;
  // Keeps what was read as the newest, the oldest going beyond four. When
  // it is the same screen as the image it was compared with (from Closest;
  // null for none), in place of that image: another program keeps its own.
  void Keep(const Seen* replaced, Seen seen, bool sameScreen);
  size_t size() const { return seen_.size(); }

 private:
  std::vector<Seen> seen_;
};

// What a read cost.
struct ReadFigures {
  int64_t pixelsRead = 0;  // the area of the regions given to the engine
  // Less than half the image was read: the same screen as the one compared
  // with, changed or scrolled.
  bool sameScreen(const Gray& img) const { return pixelsRead * 2 < int64_t{img.width} * img.height; }
  int regions = 0;
  int shifts = 0;  // moved areas whose text was carried along
};

// What reading img after prev comes to before the engine runs.
struct ReadPlan {
  std::vector<Box> regions;          // to give the engine: the changed lines
  std::vector<db::WordBox> carried;  // prev's words that stay, moved along with their areas
  std::vector<Shift> shifts;         // the moved areas followed
  int changedTiles = 0;              // tiles that differ from prev
  int leftTiles = 0;                 // of them, those not explained by the moves
};

// The regions of img that changed since prev (all regions with text when
// prev is null or of another size) grown to their lines, and the words of
// the rest. Without followMoves a scrolled page is read again as changed.
ReadPlan PlanRead(const Gray& img, const Seen* prev, bool followMoves = true);

// The text of img: the regions that changed since prev read by the engine
// (all regions with text when prev is null or of another size), the words
// of the rest carried over. A cancelled read fails. Without followMoves a
// scrolled page is read again as changed (the benchmarks' reference).
Result<db::ShotText> ReadChanged(Engine& engine, const Gray& img, const Seen* prev, const CancelFn& cancelled = {},
                                 ReadFigures* figures = nullptr, bool followMoves = true);

}  // namespace kestrune::ocr
