#include "ui/views/shotlist.h"

#include <algorithm>

#include <fmt/format.h>

namespace kestrune::ui {

// Howard Hinnant's days_from_civil.
DayNumber DayFromCivil(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 9) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::string FormatDay(DayNumber d) {
  const int z = d + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int day = doy - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  const int year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return fmt::format("{:04}-{:02}-{:02}", year, month, day);
}

std::string_view ShotList::title(size_t i) const {
  const Shot& s = shots_[i];
  return std::string_view(titles_[s.titleOff / kTitleChunk]).substr(s.titleOff % kTitleChunk, s.titleLen);
}

uint32_t ShotList::intern(const std::string& name) {
  if (lastA_ != UINT32_MAX && names_[lastA_] == name) return lastA_;
  if (lastB_ != UINT32_MAX && names_[lastB_] == name) {
    std::swap(lastA_, lastB_);
    return lastA_;
  }
  lastB_ = lastA_;
  lastA_ = lookup(name);
  return lastA_;
}

uint32_t ShotList::lookup(const std::string& name) {
  auto [it, added] = nameIdx_.try_emplace(name, static_cast<uint32_t>(names_.size()));
  if (added) names_.push_back(name);
  return it->second;
}

DayNumber ShotList::dayOf(int64_t ms) {
  if (ms >= dayStartMs_ && ms < dayEndMs_) return cachedDay_;
  const LocalTime l = ToLocal(FromUnixMs(ms));
  cachedDay_ = DayFromCivil(l.year, l.month, l.day);
  dayStartMs_ = ToUnixMs(LocalMidnight(l.year, l.month, l.day));
  dayEndMs_ = ToUnixMs(LocalMidnight(l.year, l.month, l.day + 1));
  // A zone whose clocks jump over midnight: fall back to converting each time.
  if (!(ms >= dayStartMs_ && ms < dayEndMs_)) dayStartMs_ = 1, dayEndMs_ = 0;
  return cachedDay_;
}

void ShotList::add(const db::Screenshot& s) {
  Shot shot{};
  shot.id = s.ID;
  shot.capturedMs = ToUnixMs(s.CapturedAt);
  // A title longer than a chunk (never stored by the capture loop) is shown cut.
  storeTitle(shot, std::string_view(s.WindowTitle).substr(0, kTitleChunk));
  shot.session = intern(s.SessionName);
  shot.process = intern(s.ProcessName);
  shot.day = dayOf(shot.capturedMs);
  if (!shots_.empty() && shot.day < shots_.back().day) daysAscending_ = false;
  shots_.push_back(shot);
}

void ShotList::storeTitle(Shot& shot, std::string_view title) {
  if (titles_.empty() || titles_.back().size() + title.size() > kTitleChunk) {
    titles_.emplace_back().reserve(kTitleChunk);
  }
  shot.titleOff = static_cast<uint32_t>((titles_.size() - 1) * kTitleChunk + titles_.back().size());
  shot.titleLen = static_cast<uint32_t>(title.size());
  titles_.back() += title;
}

void ShotList::append(const ShotList& other) {
  shots_.reserve(shots_.size() + other.shots_.size());
  std::vector<uint32_t> names(other.names_.size());
  for (size_t n = 0; n < names.size(); ++n) names[n] = lookup(other.names_[n]);
  for (size_t i = 0; i < other.shots_.size(); ++i) {
    Shot shot = other.shots_[i];
    storeTitle(shot, other.title(i));
    shot.session = names[shot.session];
    shot.process = names[shot.process];
    if (!shots_.empty() && shot.day < shots_.back().day) daysAscending_ = false;
    shots_.push_back(shot);
  }
  lastA_ = lastB_ = UINT32_MAX;
}

void ShotList::reverse() {
  std::reverse(shots_.begin(), shots_.end());
  daysAscending_ = std::is_sorted(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.day < b.day; });
}

void ShotList::truncate(size_t n) {
  if (n < shots_.size()) shots_.resize(n);
}

void ShotList::shrink() {
  // A list reserved for its length has nothing to give back: no copy.
  if (shots_.capacity() - shots_.size() > shots_.size() / 8) shots_.shrink_to_fit();
  if (!titles_.empty()) titles_.back().shrink_to_fit();
}

size_t ShotList::bytes() const {
  size_t n = shots_.capacity() * sizeof(Shot) + titles_.capacity() * sizeof(std::string) +
             names_.capacity() * sizeof(std::string);
  for (const auto& chunk : titles_) n += chunk.capacity();
  for (const auto& name : names_) n += 2 * name.capacity();  // the name and its map key
  n += nameIdx_.bucket_count() * sizeof(void*) + nameIdx_.size() * (sizeof(std::string) + 2 * sizeof(void*));
  return n;
}

Result<ShotList> LoadShots(const std::string& search) {
  ShotList list;
  // The whole list's length is kept by the database; a search's is not known.
  if (search.empty()) {
    if (auto totals = db::Stats(); totals && totals->Count > 0) list.reserve(static_cast<size_t>(totals->Count));
  }
  auto s = db::ListEach(search, [&list](const db::Screenshot& row) { list.add(row); });
  if (!s) return fail(s.error());
  list.shrink();
  return list;
}

}  // namespace kestrune::ui
