// The text recognised in stored shots: kept in tables of their own beside
// the screenshots, on the one connection of db.h. A shot's text goes with
// the shot, whichever way the shot is deleted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"

namespace kestrune::db {

// A word and its box as fractions of the image (0..1), so that a scaled or
// stitched shot still maps.
struct WordBox {
  std::string Text;
  float X = 0, Y = 0, W = 0, H = 0;
  bool operator==(const WordBox&) const = default;
};

struct ShotText {
  std::string Text;  // the recognised lines joined by '\n'
  std::vector<WordBox> Words;
  bool operator==(const ShotText&) const = default;
};

// Stores (replaces) a shot's text in one transaction; a shot deleted
// meanwhile is not an error (nothing is stored). An empty ShotText is stored
// too: it marks the shot as recognised.
Status SaveText(int64_t shotId, const ShotText& text);
// Kind NoRows when the shot has no recognised text yet. Box edges are kept
// to 1/65535 of the image.
Result<ShotText> LoadText(int64_t shotId);
// Ids of shots not yet recognised, newest first, ids below `belowId` only
// (paging through the backlog).
Result<std::vector<int64_t>> ShotsWithoutText(int64_t limit, int64_t belowId = INT64_MAX);
Result<int64_t> CountWithoutText();
// Forgets the text of every shot; the shots stay (and wait for recognition
// again while it is on).
Status DeleteAllText();

}  // namespace kestrune::db
