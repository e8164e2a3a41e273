// Running totals per quarter hour of capture time (quarters.cpp).
#pragma once

#include <cstdint>

#include "common/error.h"
#include "db/sqlite.h"

namespace kestrune::db::detail {

// Creates the quarter totals and their triggers when any of them is
// missing; building them reads every shot once. True when they were built.
Result<bool> initQuarters(sqlite::Connection& conn);
// Before the text tables are dropped: takes their bytes out of the quarters.
Status dropQuarterText(sqlite::Connection& conn);
// After they are made anew: their triggers went with them.
Status restoreQuarterTextTriggers(sqlite::Connection& conn);

struct RangeCount {
  int64_t count = 0;
  int64_t bytes = 0;
};
// Shots and bytes with fromMs <= captured_at <= toMs.
Result<RangeCount> countRange(sqlite::Connection& conn, int64_t fromMs, int64_t toMs);

}  // namespace kestrune::db::detail
