// One shot read as the worker reads it: only what changed since the last
// read image of the same slot, the text of the rest carried over (moved
// along where a page scrolled).
#pragma once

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

// What a read cost, for the benchmarks.
struct ReadFigures {
  int64_t pixelsRead = 0;  // the area of the regions given to the engine
  int regions = 0;
  int shifts = 0;  // moved areas whose text was carried along
};

// The text of img: the regions that changed since prev read by the engine
// (all regions with text when prev is null or of another size), the words
// of the rest carried over. A cancelled read fails.
Result<db::ShotText> ReadChanged(Engine& engine, const Gray& img, const Seen* prev, const CancelFn& cancelled = {},
                                 ReadFigures* figures = nullptr);

}  // namespace kestrune::ocr
