// Index of this file:
//   [SECTION] The list and the current shot
//   [SECTION] Stepping and playback
//   [SECTION] Texts
//   [SECTION] Zoom and drag
//   [SECTION] The scrub bar
//   [SECTION] The calendar

#include "ui/views/gallery.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "common/file.h"
#include "common/text.h"
#include "db/db.h"

namespace kestrune::ui {

// --- the list -------------------------------------------------------------

// [SECTION] The list and the current shot

namespace {

bool inRange(const galleryState& g) { return g.idx >= 0 && g.idx < static_cast<int64_t>(g.entries.size()); }

// A list read whole: nothing more to come, and new shots are those after its last.
void noteWholeList(galleryState& g) {
  g.more.reset();
  if (g.entries.empty()) {
    g.endMs = g.endId = INT64_MIN;
  } else {
    const auto& last = g.entries[g.entries.size() - 1];
    g.endMs = last.capturedMs;
    g.endId = last.id;
  }
}

}  // namespace

galleryState newGalleryState() {
  galleryState g;
  const LocalTime now = ToLocal(NowMs());
  g.calYear = now.year;
  g.calMonth = now.month;
  g.seen = db::Changes();  // before the read: what comes meanwhile is taken in later
  // A failed query leaves the list empty; "Aktualisieren" tries again.
  if (auto list = LoadShots(""); list) {
    g.entries = std::move(*list);
    g.calDayIdx = buildDayIndex(g.entries);
    noteWholeList(g);
  }
  if (!g.entries.empty()) g.idx = static_cast<int64_t>(g.entries.size()) - 1;
  updateDayEntries(g);
  return g;
}

std::map<DayNumber, int64_t> buildDayIndex(const ShotList& list) {
  std::map<DayNumber, int64_t> index;
  for (size_t i = 0; i < list.size(); ++i) index.try_emplace(list.day(i), static_cast<int64_t>(i));
  return index;
}

void updateDayEntries(galleryState& g) {
  g.dayEntries.clear();
  if (!inRange(g)) return;
  const ShotList& list = g.entries;
  const DayNumber d = list.day(static_cast<size_t>(g.idx));
  if (list.daysAscending()) {
    // The day's shots are one run around the selection.
    size_t lo = static_cast<size_t>(g.idx), hi = lo + 1;
    while (lo > 0 && list.day(lo - 1) == d) --lo;
    while (hi < list.size() && list.day(hi) == d) ++hi;
    g.dayEntries.reserve(hi - lo);
    for (size_t i = lo; i < hi; ++i) g.dayEntries.push_back(static_cast<int64_t>(i));
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    if (list.day(i) == d) g.dayEntries.push_back(static_cast<int64_t>(i));
  }
}

namespace {

void loadImage(galleryState& g) {
  if (!inRange(g)) {
    g.loaded = 0;
    g.loadErr.clear();
    return;
  }
  const int64_t id = g.entries.id(static_cast<size_t>(g.idx));
  if (id == g.loaded) return;
  g.zoom = 1;
  g.panX = g.panY = 0;
  g.loaded = id;
  auto bytes = db::LoadJPEG(id);
  if (!bytes) {
    g.loadErr = bytes.error().is(ErrorKind::NoRows) ? std::string(kShotGone) : bytes.error().text();
    return;
  }
  if (auto s = jpeg::Decode(*bytes, g.img); !s) {
    g.loadErr = s.error().text();
    return;
  }
  g.imgW = g.img.width;
  g.imgH = g.img.height;
  ++g.imgVersion;
  g.loadErr.clear();
}

}  // namespace

void loadCurrent(galleryState& g) {
  loadImage(g);
  updateHits(g);
}

bool wordMatches(std::string_view word, std::string_view search) {
  const std::string w = FoldForSearch(word);
  if (w.empty()) return false;
  const std::string q = FoldForSearch(search);
  for (size_t start = 0; start < q.size();) {
    size_t end = q.find(' ', start);
    if (end == std::string::npos) end = q.size();
    const std::string_view part = std::string_view(q).substr(start, end - start);
    if (!part.empty() && (w.find(part) != std::string::npos || part.find(w) != std::string_view::npos)) return true;
    start = end + 1;
  }
  return false;
}

void updateHits(galleryState& g) {
  if (g.hitsShot == g.loaded && g.hitsQuery == g.lastQuery) return;
  g.hitsShot = g.loaded;
  g.hitsQuery = g.lastQuery;
  g.hits.clear();
  if (g.loaded == 0 || g.lastQuery.empty()) return;
  auto text = db::LoadText(g.loaded);
  if (!text) return;  // not recognised (yet): nothing to outline
  for (db::WordBox& w : text->Words) {
    if (wordMatches(w.Text, g.lastQuery)) g.hits.push_back(std::move(w));
  }
}

void selectShot(galleryState& g, int64_t i) {
  g.idx = i;
  loadCurrent(g);
  updateDayEntries(g);
}

void replaceList(galleryState& g, ShotList list) {
  g.entries = std::move(list);
  g.calDayIdx = buildDayIndex(g.entries);
}

namespace {

bool atNewest(const galleryState& g) {
  return !g.entries.empty() && g.idx == static_cast<int64_t>(g.entries.size()) - 1;
}

struct FirstRead {
  ShotList list;
  std::optional<db::ListCursor> more;
  int64_t endMs = INT64_MIN, endId = INT64_MIN;
};

// One page of a search, newest first, turned into list order.
Result<ShotList> readPage(const std::string& query, db::ListCursor& cursor, const db::PageLimits& limits) {
  ShotList page;
  auto s = db::ListPage(query, cursor, limits, [&page](const db::Screenshot& row) { page.add(row); });
  if (!s) return fail(s.error());
  page.reverse();
  return page;
}

// The list for a query: the whole list without one, else the first page of
// the search and where it goes on.
Result<FirstRead> readFirst(const galleryState& g, const std::string& query) {
  FirstRead out;
  if (query.empty()) {
    auto list = LoadShots("");
    if (!list) return fail(list.error());
    out.list = std::move(*list);
    if (!out.list.empty()) {
      const auto& last = out.list[out.list.size() - 1];
      out.endMs = last.capturedMs;
      out.endId = last.id;
    }
    return out;
  }
  db::ListCursor cursor;
  auto page = readPage(query, cursor, {.rows = g.paging.rows, .time = g.paging.first});
  if (!page) return fail(page.error());
  out.list = std::move(*page);
  out.endMs = cursor.newestMs;
  out.endId = cursor.newestId;
  if (!cursor.done) out.more = cursor;
  return out;
}

void takeFirst(galleryState& g, FirstRead read) {
  replaceList(g, std::move(read.list));
  g.more = read.more;
  g.endMs = read.endMs;
  g.endId = read.endId;
}

// The older shots of a page go before the list: the indices move by the
// page's length and the shown shot stays; a search that had found nothing
// yet shows its newest match.
void prependOlder(galleryState& g, ShotList older) {
  const auto k = static_cast<int64_t>(older.size());
  if (k == 0) return;
  const bool shown = inRange(g);
  std::map<DayNumber, int64_t> days = buildDayIndex(older);
  for (const auto& [day, i] : g.calDayIdx) days.try_emplace(day, i + k);
  older.append(g.entries);
  g.entries = std::move(older);
  g.calDayIdx = std::move(days);
  if (shown) {
    g.idx += k;
    updateDayEntries(g);
  } else {
    selectShot(g, static_cast<int64_t>(g.entries.size()) - 1);
  }
}

// Takes the shots stored since the kept full list was read into it, when
// nothing was deleted meanwhile and they all come after its end (as shots
// do unless the clock went back): reading only them, not the whole list
// again, which a month of shots makes slow. False when it cannot.
bool catchUpFullList(galleryState& g, const db::ChangeCounts& now) {
  if (now.deleted != g.fullSeen.deleted || now.inserted < g.fullSeen.inserted) return false;
  ShotList& list = *g.fullList;
  const size_t before = list.size();
  const auto& last = before > 0 ? list[before - 1] : ShotList::Shot{};
  const int64_t lastMs = before > 0 ? last.capturedMs : std::numeric_limits<int64_t>::min();
  std::map<DayNumber, int64_t>& days = g.fullDayIdx;
  if (!db::ListEachAfter(lastMs, last.id, [&](const db::Screenshot& s) { list.add(s); })) return false;
  // A shot stored with an earlier time than the list's end is not among them.
  if (list.size() - before < now.inserted - g.fullSeen.inserted) return false;
  for (size_t i = before; i < list.size(); ++i) days.try_emplace(list.day(i), static_cast<int64_t>(i));
  g.fullSeen = now;
  return true;
}

}  // namespace

bool readMore(galleryState& g, Nanos budget) {
  if (!g.more) return false;
  db::ListCursor cursor = *g.more;
  auto page = readPage(g.lastQuery, cursor, {.rows = g.paging.rows, .time = budget});
  if (!page) {
    // Shown as it is: "Aktualisieren" or the next keystroke reads again.
    g.more.reset();
    return false;
  }
  g.more = cursor.done ? std::nullopt : std::optional(cursor);
  prependOlder(g, std::move(*page));
  return true;
}

void readAll(galleryState& g) {
  while (readMore(g, Nanos::max())) {
  }
}

void applySearch(galleryState& g) {
  if (g.searchText == g.lastQuery) return;
  const bool wasFull = g.lastQuery.empty();
  // Where nothing or the newest was shown the newest match is shown, so the
  // newest matches are enough; another position needs the whole list.
  const bool newestWanted = g.entries.empty() || atNewest(g);
  const int64_t position = g.idx;
  g.lastQuery = g.searchText;
  if (g.lastQuery.empty() && g.fullList && (db::Changes() == g.fullSeen || catchUpFullList(g, db::Changes()))) {
    // Back to the full list as it was, with what was stored since.
    g.entries = std::move(*g.fullList);
    g.calDayIdx = std::move(g.fullDayIdx);
    g.seen = g.fullSeen;
    g.fullList.reset();
    noteWholeList(g);
  } else {
    const db::ChangeCounts seen = db::Changes();
    auto read = readFirst(g, g.lastQuery);
    if (!read) return;
    if (wasFull) {
      g.fullList = std::move(g.entries);
      g.fullDayIdx = std::move(g.calDayIdx);
      g.fullSeen = g.seen;
    }
    if (g.lastQuery.empty()) g.fullList.reset();
    g.seen = seen;
    takeFirst(g, std::move(*read));
    if (g.more && newestWanted) {
      g.idx = static_cast<int64_t>(g.entries.size()) - 1;
    } else if (g.more) {
      readAll(g);
      g.idx = position;
    }
  }
  const auto n = static_cast<int64_t>(g.entries.size());
  if (g.idx >= n) g.idx = n - 1;
  if (g.idx < 0) g.idx = 0;
  loadCurrent(g);
  updateDayEntries(g);
}

namespace {

std::pair<int64_t, int64_t> keyOf(const ShotList& l, size_t i) { return {l[i].capturedMs, l[i].id}; }

// The index of the first shot at or after the key (capture time, id), or
// with `after` the first one after it.
int64_t lowerBound(const ShotList& l, std::pair<int64_t, int64_t> key, bool after = false) {
  int64_t lo = 0, hi = static_cast<int64_t>(l.size());
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    const auto k = keyOf(l, static_cast<size_t>(mid));
    if (k < key || (after && k == key)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// Selects the shot with the key, or its next neighbour when it is gone; the
// newest when `newest`.
void selectKey(galleryState& g, std::pair<int64_t, int64_t> key, bool newest) {
  const auto n = static_cast<int64_t>(g.entries.size());
  g.idx = newest ? std::max<int64_t>(n - 1, 0) : std::min(lowerBound(g.entries, key), std::max<int64_t>(n - 1, 0));
  loadCurrent(g);
  updateDayEntries(g);
}

// Reads the list again and keeps the shown shot: by its place in the order
// of capture (its neighbour when it was deleted), or the newest when the
// newest was shown.
void reloadKeeping(galleryState& g) {
  const bool newest = g.entries.empty() || atNewest(g);
  std::pair<int64_t, int64_t> shown{0, 0};
  if (inRange(g)) shown = keyOf(g.entries, static_cast<size_t>(g.idx));
  g.seen = db::Changes();
  auto read = readFirst(g, g.lastQuery);
  if (!read) return;
  takeFirst(g, std::move(*read));
  // An older shot stays shown: the pages up to it are read.
  while (!newest && g.more && (g.entries.empty() || keyOf(g.entries, 0) > shown)) {
    if (!readMore(g, Nanos::max())) break;
  }
  selectKey(g, shown, newest);
}

// Takes in the shots stored since the list was read, when nothing was
// deleted and they all come after the newest shot it looked at: reading
// only them. A search reads the last minutes before them again, as their
// text may have been recognised since. False when it cannot.
bool takeInNew(galleryState& g, const db::ChangeCounts& now) {
  if (now.deleted != g.seen.deleted || now.inserted < g.seen.inserted) return false;
  uint64_t after = 0;
  if (!db::ListEachAfter(g.endMs, g.endId, [&after](const db::Screenshot&) { ++after; })) return false;
  // A shot stored with an earlier time than the list's end is not among them.
  if (after != now.inserted - g.seen.inserted) return false;
  std::pair<int64_t, int64_t> from{g.endMs, g.endId};
  if (!g.lastQuery.empty() && g.endMs != INT64_MIN) {
    from = std::min(from, std::pair<int64_t, int64_t>{g.endMs - kTextLag.count(), INT64_MIN});
  }
  // Not into what the pages still to come will read.
  if (g.more) from = std::max(from, std::pair<int64_t, int64_t>{g.more->capturedMs, g.more->id});
  ShotList fresh;
  auto end = db::ListMatchesAfter(g.lastQuery, from.first, from.second,
                                  [&fresh](const db::Screenshot& s) { fresh.add(s); });
  if (!end) return false;
  const bool newest = g.entries.empty() || atNewest(g);
  std::pair<int64_t, int64_t> shown{0, 0};
  if (inRange(g)) shown = keyOf(g.entries, static_cast<size_t>(g.idx));
  // The shots after `from` are replaced by what was read now.
  g.entries.truncate(static_cast<size_t>(lowerBound(g.entries, from, true)));
  g.entries.append(fresh);
  g.calDayIdx = buildDayIndex(g.entries);
  if (end->newestMs != INT64_MIN) {
    g.endMs = end->newestMs;
    g.endId = end->newestId;
  }
  g.seen = now;
  selectKey(g, shown, newest);
  return true;
}

}  // namespace

bool followChanges(galleryState& g, SteadyTime now, Nanos interval) {
  const db::ChangeCounts c = db::Changes();
  if (c == g.seen) return false;
  if (c.deleted == g.seen.deleted && now - g.lastFollow < interval) return false;
  g.lastFollow = now;
  if (!takeInNew(g, c)) reloadKeeping(g);
  return true;
}

std::optional<Nanos> followDue(const galleryState& g, SteadyTime now, Nanos interval) {
  if (db::Changes() == g.seen) return std::nullopt;
  return std::max(Nanos(0), g.lastFollow + interval - now);
}

void refresh(galleryState& g) {
  const int64_t position = g.idx;
  g.seen = db::Changes();
  auto read = readFirst(g, g.lastQuery);
  if (!read) return;
  takeFirst(g, std::move(*read));
  // The selection keeps its position in the whole list.
  readAll(g);
  g.idx = position;
  const auto n = static_cast<int64_t>(g.entries.size());
  if (n > 0 && g.idx >= n) g.idx = n - 1;
  loadCurrent(g);
  updateDayEntries(g);
}

// --- stepping and playback -------------------------------------------------

// [SECTION] Stepping and playback

void stepBy(galleryState& g, int delta) {
  // Past either end of a search still being read: its older matches first.
  if (g.more && (g.idx + delta < 0 || g.idx + delta >= static_cast<int64_t>(g.entries.size()))) readAll(g);
  const auto n = static_cast<int64_t>(g.entries.size());
  if (n == 0) return;
  selectShot(g, ((g.idx + delta) % n + n) % n);
}

void togglePlay(galleryState& g, SteadyTime now) {
  g.playing = !g.playing;
  if (g.playing) g.nextAdvance = now + g.playSpeed;
}

Nanos fasterSpeed(Nanos speed) { return speed > kFastestSpeed ? speed * 2 / 3 : speed; }

Nanos slowerSpeed(Nanos speed) { return std::min(speed * 3 / 2, Nanos(kSlowestSpeed)); }

bool playbackStep(galleryState& g, SteadyTime now) {
  if (!g.playing || (g.entries.empty() && !g.more) || now <= g.nextAdvance) return false;
  stepBy(g, 1);
  g.nextAdvance = now + g.playSpeed;
  return true;
}

// --- keyboard jumps ----------------------------------------------------------

void firstOfDay(galleryState& g) {
  // The day may begin before the matches read so far.
  if (g.more && !g.dayEntries.empty() && g.dayEntries.front() == 0) readAll(g);
  if (!g.dayEntries.empty()) selectShot(g, g.dayEntries.front());
}

void lastOfDay(galleryState& g) {
  if (!g.dayEntries.empty()) selectShot(g, g.dayEntries.back());
}

void programChange(galleryState& g, int direction) {
  if (!inRange(g)) return;
  const ShotList& l = g.entries;
  const auto n = static_cast<int64_t>(l.size());
  // A run starts where the program differs from the one before.
  auto startsRun = [&l](int64_t k) {
    return k == 0 || l[static_cast<size_t>(k)].process != l[static_cast<size_t>(k - 1)].process;
  };
  if (direction < 0) {
    for (int64_t k = g.idx - 1; k > 0; --k) {
      if (startsRun(k)) return selectShot(g, k);
    }
    // The run may begin before the matches read so far.
    if (g.more && g.idx > 0) readAll(g);
    for (int64_t k = g.idx - 1; k >= 0; --k) {
      if (startsRun(k)) return selectShot(g, k);
    }
    return;
  }
  for (int64_t k = g.idx + 1; k < n; ++k) {
    if (startsRun(k)) return selectShot(g, k);
  }
}

void stepDay(galleryState& g, int direction) {
  const auto day = shownDay(g);
  if (!day) return;
  if (direction < 0 && g.more) {
    // The day before, or its first shot, may lie before the matches read so far.
    const auto at = g.calDayIdx.lower_bound(*day);
    if (at == g.calDayIdx.begin() || std::prev(at)->second == 0) readAll(g);
  }
  auto it = g.calDayIdx.end();
  if (direction < 0) {
    it = g.calDayIdx.lower_bound(*day);
    if (it == g.calDayIdx.begin()) return;
    --it;
  } else {
    it = g.calDayIdx.upper_bound(*day);
  }
  if (it == g.calDayIdx.end()) return;
  selectShot(g, it->second);
  const LocalTime t = ToLocal(g.entries.capturedAt(static_cast<size_t>(g.idx)));
  g.calYear = t.year;
  g.calMonth = t.month;
}

void showNewest(galleryState& g) {
  if (!g.entries.empty()) selectShot(g, static_cast<int64_t>(g.entries.size()) - 1);
}

// --- the shown shot as a file --------------------------------------------------

std::string shotFileName(TimePoint capturedAt, int attempt) {
  const LocalTime t = ToLocal(capturedAt);
  const std::string stamp =
      fmt::format("{:04}-{:02}-{:02}_{:02}-{:02}-{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return attempt <= 1 ? fmt::format("kestrune-{}.jpg", stamp) : fmt::format("kestrune-{}-{}.jpg", stamp, attempt);
}

Result<std::string> saveShownShot(const galleryState& g, const std::string& dir) {
  if (!inRange(g)) return fail("kein Screenshot gewaehlt", ErrorKind::Invalid);
  const auto i = static_cast<size_t>(g.idx);
  auto bytes = db::LoadJPEG(g.entries.id(i));
  if (!bytes) {
    if (bytes.error().is(ErrorKind::NoRows)) return fail(kShotGone, ErrorKind::NoRows);
    return std::unexpected(bytes.error());
  }
  if (auto st = file::CreatePrivateDirs(dir); !st) return std::unexpected(st.error());
  // Never over an earlier file: a shot saved twice, or two in one second.
  constexpr int kMaxTries = 1000;
  for (int attempt = 1; attempt <= kMaxTries; ++attempt) {
    const std::string path = file::Join(dir, shotFileName(g.entries.capturedAt(i), attempt));
    auto f = file::CreateNew(path);
    if (!f && f.error().is(ErrorKind::AlreadyExists)) continue;
    if (!f) return std::unexpected(f.error());
    const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (auto st = f->WriteAll(data); !st) {
      (void)file::Remove(path);
      return std::unexpected(st.error());
    }
    if (auto st = f->Close(); !st) {
      (void)file::Remove(path);
      return std::unexpected(st.error());
    }
    std::error_code ec;
    const auto full = std::filesystem::absolute(file::FromUtf8(path), ec);
    return ec ? path : file::ToUtf8(full.lexically_normal());
  }
  return fail(fmt::format("{}: kein freier Dateiname", file::Join(dir, shotFileName(g.entries.capturedAt(i), 1))),
              ErrorKind::AlreadyExists);
}

void setNotice(galleryState& g, std::string text, bool error) {
  g.notice = std::move(text);
  g.noticeErr = error;
  g.noticeShot = inRange(g) ? g.entries.id(static_cast<size_t>(g.idx)) : 0;
}

// --- texts -----------------------------------------------------------------

// [SECTION] Texts

std::string cutTitle(std::string_view title) {
  if (title.size() <= kTitleCut) return std::string(title);
  size_t cut = kTitleCut;
  // Never split a character: back up over continuation bytes.
  while (cut > 0 && (static_cast<unsigned char>(title[cut]) & 0xC0) == 0x80) --cut;
  return std::string(title.substr(0, cut)) + "...";
}

std::string infoLine(const galleryState& g) {
  if (g.entries.empty() && g.more) return kSearching;
  if (g.entries.empty() || !inRange(g)) return "Keine Screenshots - Aktualisieren druecken";
  const auto i = static_cast<size_t>(g.idx);
  const LocalTime t = ToLocal(g.entries.capturedAt(i));
  std::string zoom;
  if (g.zoom != 1.0f) zoom = fmt::format("   Zoom: {:.0f}%", static_cast<double>(g.zoom) * 100);
  // While older matches are still read, the position and the total are not known yet.
  const std::string place = g.more ? fmt::format("[? / {}+]", g.entries.size())
                                   : fmt::format("[{} / {}]", g.idx + 1, g.entries.size());
  return fmt::format("{}   {:04}-{:02}-{:02}  {:02}:{:02}:{:02}   Sitzung: {}{}", place, t.year, t.month, t.day,
                     t.hour, t.minute, t.second, g.entries.session(i), zoom);
}

std::string infoLine2(const galleryState& g) {
  if (g.entries.empty() || !inRange(g)) return "";
  const auto i = static_cast<size_t>(g.idx);
  return fmt::format("{}  -  {}", g.entries.process(i), cutTitle(g.entries.title(i)));
}

std::string fpsText(Nanos speed) {
  return fmt::format("{:.1f} fps", 1e9 / static_cast<double>(speed.count()));
}

// --- zoomable image --------------------------------------------------------

// [SECTION] Zoom and drag

float fitScale(float aw, float ah, float iw, float ih) {
  if (iw <= 0 || ih <= 0) return 0;
  return std::min(aw / iw, ah / ih);
}

void zoomAt(galleryState& g, float aw, float ah, float px, float py, float dy) {
  const auto iw = static_cast<float>(g.imgW), ih = static_cast<float>(g.imgH);
  const float f = fitScale(aw, ah, iw, ih);
  if (f <= 0) return;
  const float z0 = g.zoom;
  const float z1 = std::clamp(z0 * (1 - 0.002f * dy), kMinZoom, kMaxZoom);
  g.zoom = z1;
  const float s0 = f * z0, s1 = f * z1;
  g.panX = px - (px - ((aw - s0 * iw) / 2 + g.panX)) / s0 * s1 - (aw - s1 * iw) / 2;
  g.panY = py - (py - ((ah - s0 * ih) / 2 + g.panY)) / s0 * s1 - (ah - s1 * ih) / 2;
}

void dragBegin(galleryState& g, float x, float y) {
  g.dragging = true;
  g.dragStartX = x;
  g.dragStartY = y;
  g.panAtDragX = g.panX;
  g.panAtDragY = g.panY;
}

void dragMove(galleryState& g, float x, float y) {
  if (!g.dragging) return;
  g.panX = g.panAtDragX + (x - g.dragStartX);
  g.panY = g.panAtDragY + (y - g.dragStartY);
}

void dragEnd(galleryState& g) { g.dragging = false; }

// --- scrub bar -------------------------------------------------------------

namespace {

// [SECTION] The scrub bar

struct DaySpan {
  int64_t t0Ms = 0, spanMs = 0;
};

DaySpan daySpan(const galleryState& g) {
  if (g.dayEntries.empty()) return {};
  const int64_t t0 = g.entries[static_cast<size_t>(g.dayEntries.front())].capturedMs;
  const int64_t t1 = g.entries[static_cast<size_t>(g.dayEntries.back())].capturedMs;
  return {t0, t1 - t0};
}

}  // namespace

int scrubPos(const galleryState& g, int64_t k, float axisLen) {
  const DaySpan d = daySpan(g);
  if (d.spanMs <= 0) return -1;
  const int64_t t = g.entries[static_cast<size_t>(k)].capturedMs;
  return static_cast<int>(static_cast<double>(t - d.t0Ms) / static_cast<double>(d.spanMs) * axisLen);
}

int64_t scrubNearest(const galleryState& g, float x, float axisLen) {
  if (g.dayEntries.size() < 2 || axisLen <= 0) return -1;
  const DaySpan d = daySpan(g);
  if (d.spanMs <= 0) return -1;
  const double frac = std::clamp((static_cast<double>(x) - 4) / axisLen, 0.0, 1.0);
  // Whole nanoseconds, cut toward zero.
  const int64_t spanNs = d.spanMs * 1'000'000;
  const int64_t t0Ns = d.t0Ms * 1'000'000;
  const int64_t target = t0Ns + static_cast<int64_t>(static_cast<double>(spanNs) * frac);
  int64_t best = g.dayEntries.front();
  int64_t bestDist = std::llabs(target - t0Ns);
  for (size_t j = 1; j < g.dayEntries.size(); ++j) {
    const int64_t k = g.dayEntries[j];
    const int64_t dist = std::llabs(target - g.entries[static_cast<size_t>(k)].capturedMs * 1'000'000);
    if (dist < bestDist) {
      best = k;
      bestDist = dist;
    }
  }
  return best;
}

bool scrubSeek(galleryState& g, float x, float axisLen) {
  const int64_t best = scrubNearest(g, x, axisLen);
  if (best < 0 || best == g.idx) return false;
  selectShot(g, best);
  return true;
}

std::vector<int> scrubRanks(const galleryState& g) {
  std::unordered_map<uint32_t, int64_t> counts;
  for (const int64_t k : g.dayEntries) ++counts[g.entries[static_cast<size_t>(k)].process];
  std::vector<std::pair<int64_t, uint32_t>> order;  // count, program
  order.reserve(counts.size());
  for (const auto& [p, n] : counts) order.emplace_back(n, p);
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return g.entries.name(a.second) < g.entries.name(b.second);
  });
  std::unordered_map<uint32_t, int> rank;
  for (size_t i = 0; i < order.size() && i < static_cast<size_t>(kScrubPrograms); ++i) {
    rank[order[i].second] = static_cast<int>(i);
  }
  std::vector<int> out;
  out.reserve(g.dayEntries.size());
  for (const int64_t k : g.dayEntries) {
    const auto it = rank.find(g.entries[static_cast<size_t>(k)].process);
    out.push_back(it == rank.end() ? -1 : it->second);
  }
  return out;
}

std::string clockText(const galleryState& g, int64_t k) {
  const LocalTime t = ToLocal(g.entries.capturedAt(static_cast<size_t>(k)));
  return fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
}

// --- calendar --------------------------------------------------------------

// [SECTION] The calendar

MonthGrid monthGrid(int year, int month) {
  const DayNumber first = DayFromCivil(year, month, 1);
  const DayNumber next = month == 12 ? DayFromCivil(year + 1, 1, 1) : DayFromCivil(year, month + 1, 1);
  // 1970-01-01 was a Thursday (3 days after a Monday).
  const int offset = ((first + 3) % 7 + 7) % 7;
  return {offset, next - first};
}

std::string monthTitle(int year, int month) {
  static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (month < 1 || month > 12) return fmt::format("{:04d}", year);
  return fmt::format("{} {:04d}", names[month - 1], year);
}

void calPage(galleryState& g, int delta) {
  int m = g.calMonth - 1 + delta;
  g.calYear += m >= 0 ? m / 12 : (m - 11) / 12;
  g.calMonth = (m % 12 + 12) % 12 + 1;
}

void calDayClick(galleryState& g, int day) {
  auto it = g.calDayIdx.find(DayFromCivil(g.calYear, g.calMonth, day));
  if (it == g.calDayIdx.end()) return;
  if (g.more && it->second == 0) {
    // The day may begin before the matches read so far.
    readAll(g);
    it = g.calDayIdx.find(DayFromCivil(g.calYear, g.calMonth, day));
  }
  selectShot(g, it->second);
}

DayNumber today() {
  const LocalTime l = ToLocal(NowMs());
  return DayFromCivil(l.year, l.month, l.day);
}

std::optional<DayNumber> shownDay(const galleryState& g) {
  if (!inRange(g)) return std::nullopt;
  return g.entries.day(static_cast<size_t>(g.idx));
}

}  // namespace kestrune::ui
