// The gallery's list of shots, kept compact: a window may hold a million
// rows, so each costs a fixed record plus its title's bytes; session and
// process names are few and stored once.
#pragma once

#include <cstdint>
#include <climits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/error.h"
#include "common/timefmt.h"
#include "db/db.h"

namespace kestrune::ui {

// A local calendar date as days since 1970-01-01.
using DayNumber = int32_t;
DayNumber DayFromCivil(int year, int month, int day);
// The date of a day number as YYYY-MM-DD.
std::string FormatDay(DayNumber d);

class ShotList {
 public:
  struct Shot {
    int64_t id;
    int64_t capturedMs;
    uint32_t titleOff;
    uint32_t titleLen;
    uint32_t session;  // index into the name pool
    uint32_t process;  // index into the name pool
    DayNumber day;     // local date, derived once when the row is added
  };

  size_t size() const { return shots_.size(); }
  bool empty() const { return shots_.empty(); }
  const Shot& operator[](size_t i) const { return shots_[i]; }

  int64_t id(size_t i) const { return shots_[i].id; }
  TimePoint capturedAt(size_t i) const { return FromUnixMs(shots_[i].capturedMs); }
  DayNumber day(size_t i) const { return shots_[i].day; }
  std::string_view title(size_t i) const;
  const std::string& session(size_t i) const { return names_[shots_[i].session]; }
  const std::string& process(size_t i) const { return names_[shots_[i].process]; }
  // A session or program name by its index in Shot.
  const std::string& name(uint32_t n) const { return names_[n]; }
  // False when the local dates ever step backwards (a clock change at
  // midnight); then a day's shots need not be adjacent.
  bool daysAscending() const { return daysAscending_; }

  // Room for n shots, so that a list of known length is built without
  // growing (each growth step copies the list into freshly faulted pages).
  void reserve(size_t n) { shots_.reserve(n); }
  void add(const db::Screenshot& s);
  // Appends another list's shots after these (their names interned anew).
  void append(const ShotList& other);
  // Turns a list read newest first into list order.
  void reverse();
  // Keeps the first n shots.
  void truncate(size_t n);
  // Gives back the spare capacity of the growth steps.
  void shrink();
  // Bytes held, for the memory figures.
  size_t bytes() const;

 private:
  // Writes the title into the last chunk with room and points the shot at it.
  void storeTitle(Shot& shot, std::string_view title);
  uint32_t intern(const std::string& name);
  uint32_t lookup(const std::string& name);
  DayNumber dayOf(int64_t ms);

  std::vector<Shot> shots_;
  // Titles in chunks of kTitleChunk bytes, a title never across two: the
  // text is written once where it stays, never copied as the list grows.
  // titleOff counts from the first chunk's start.
  static constexpr size_t kTitleChunk = size_t{1} << 20;
  std::vector<std::string> titles_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, uint32_t> nameIdx_;
  // Rows of one session and program come in runs: the last two names
  // interned skip the map.
  uint32_t lastA_ = UINT32_MAX, lastB_ = UINT32_MAX;
  bool daysAscending_ = true;
  // The local day of the last converted time and its bounds, so that a list
  // converts one time per day instead of one per shot.
  int64_t dayStartMs_ = 1, dayEndMs_ = 0;
  DayNumber cachedDay_ = 0;
};

// The list ListFiltered gives for the search text, in compact form.
Result<ShotList> LoadShots(const std::string& search);

}  // namespace kestrune::ui
