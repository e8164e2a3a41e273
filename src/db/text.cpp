// Index of this file:
//   [SECTION] The text tables
//   [SECTION] Word boxes in a blob
//   [SECTION] Shared with the store (detail)
//   [SECTION] Search: the index query and the folded comparison
//   [SECTION] Saving and loading a shot's text
//   [SECTION] The recognition backlog

#include "db/text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

#include "common/text.h"
#include "db/handle.h"
#include "db/quarters.h"
#include "db/queries.h"

namespace kestrune::db {

namespace {

// [SECTION] The text tables
//
// Consecutive shots of a monitor mostly show the same lines, so each
// distinct line is stored and indexed once (text_lines, text_fts) and a shot
// keeps the ids of its lines in order (shot_text.lines, a JSON array) and one
// row per distinct line it shows (shot_lines, which the search walks from
// line to shot). The index holds a folded copy (FoldForSearch) under the
// trigram tokenizer, so that any part of a word is found.
//
// Everything that keeps the tables consistent are triggers in the file, made
// of SQLite's own functions only: a program that knows nothing of the text
// (an earlier version of this one, the sqlite3 shell) deletes a shot's text
// with the shot and queues the shots it stores for recognition.
constexpr const char* kTextSchema =
    "CREATE TABLE IF NOT EXISTS text_lines ("
    " id INTEGER PRIMARY KEY,"
    " hash INTEGER NOT NULL,"
    " text TEXT NOT NULL,"
    " folded TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_text_lines_hash ON text_lines(hash);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS text_fts USING fts5("
    " folded, content='text_lines', content_rowid='id', tokenize='trigram', detail='none');"
    "CREATE TABLE IF NOT EXISTS shot_text ("
    " shot_id INTEGER PRIMARY KEY,"
    " lines TEXT NOT NULL,"
    " words BLOB NOT NULL,"
    " bytes INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS shot_lines ("
    " line_id INTEGER NOT NULL,"
    " shot_id INTEGER NOT NULL,"
    " PRIMARY KEY (line_id, shot_id)) WITHOUT ROWID;"
    // A shot's own lines, for a search that matches many lines.
    "CREATE INDEX IF NOT EXISTS idx_shot_lines_shot ON shot_lines(shot_id);"
    "CREATE TABLE IF NOT EXISTS text_pending (shot_id INTEGER PRIMARY KEY);"
    "CREATE TABLE IF NOT EXISTS text_totals ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " bytes INTEGER NOT NULL);"
    "INSERT OR IGNORE INTO text_totals (id, bytes) VALUES (1, 0);"
    // A shot stored by any program waits for recognition; a deleted one takes its text along.
    "CREATE TRIGGER IF NOT EXISTS text_shot_insert AFTER INSERT ON screenshots BEGIN"
    " INSERT OR IGNORE INTO text_pending (shot_id) VALUES (NEW.id); END;"
    "CREATE TRIGGER IF NOT EXISTS text_shot_delete AFTER DELETE ON screenshots BEGIN"
    " DELETE FROM text_pending WHERE shot_id = OLD.id;"
    " DELETE FROM shot_text WHERE shot_id = OLD.id; END;"
    "CREATE TRIGGER IF NOT EXISTS shot_text_insert AFTER INSERT ON shot_text BEGIN"
    " INSERT OR IGNORE INTO shot_lines (line_id, shot_id)"
    "  SELECT value, NEW.shot_id FROM json_each(NEW.lines) WHERE value > 0;"
    " DELETE FROM text_pending WHERE shot_id = NEW.shot_id;"
    " UPDATE text_totals SET bytes = bytes + NEW.bytes WHERE id = 1; END;"
    "CREATE TRIGGER IF NOT EXISTS shot_text_delete AFTER DELETE ON shot_text BEGIN"
    " DELETE FROM shot_lines WHERE shot_id = OLD.shot_id"
    "  AND line_id IN (SELECT value FROM json_each(OLD.lines));"
    " UPDATE text_totals SET bytes = bytes - OLD.bytes WHERE id = 1; END;"
    // A line no shot shows any more goes, and with it its index entry.
    "CREATE TRIGGER IF NOT EXISTS shot_lines_delete AFTER DELETE ON shot_lines"
    " WHEN NOT EXISTS (SELECT 1 FROM shot_lines WHERE line_id = OLD.line_id) BEGIN"
    " DELETE FROM text_lines WHERE id = OLD.line_id; END;"
    "CREATE TRIGGER IF NOT EXISTS text_lines_insert AFTER INSERT ON text_lines BEGIN"
    " INSERT INTO text_fts (rowid, folded) VALUES (NEW.id, NEW.folded);"
    " UPDATE text_totals SET bytes = bytes + LENGTH(CAST(NEW.text AS BLOB)) + LENGTH(CAST(NEW.folded AS BLOB))"
    " WHERE id = 1; END;"
    "CREATE TRIGGER IF NOT EXISTS text_lines_delete AFTER DELETE ON text_lines BEGIN"
    " INSERT INTO text_fts (text_fts, rowid, folded) VALUES ('delete', OLD.id, OLD.folded);"
    " UPDATE text_totals SET bytes = bytes - LENGTH(CAST(OLD.text AS BLOB)) - LENGTH(CAST(OLD.folded AS BLOB))"
    " WHERE id = 1; END;";

// Every name the schema creates; a file that has them all is not written to.
constexpr std::string_view kTextObjects[] = {
    "text_lines",       "idx_text_lines_hash", "text_fts",         "shot_text",        "shot_lines",
    "text_pending",     "text_totals",         "text_shot_insert", "text_shot_delete", "shot_text_insert",
    "shot_text_delete", "shot_lines_delete",   "text_lines_insert", "text_lines_delete", "idx_shot_lines_shot",
};

// [SECTION] Word boxes in a blob
//
// A version byte, then per word the box's x, y, w, h as 16-bit fractions of
// the image (little endian). Version 1 puts each word's length (a varint)
// and bytes before its box; version 2 leaves them out, as the words are the
// text's blank-separated parts in order (what the recogniser gives), so the
// text already holds them.

constexpr uint8_t kWordsWithText = 1;
constexpr uint8_t kWordsOfText = 2;
constexpr float kUnit = 65535.0f;

void putVarint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

bool getVarint(std::span<const uint8_t> in, size_t& at, uint64_t& v) {
  v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at >= in.size()) return false;
    const uint8_t b = in[at++];
    v |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

void putFraction(std::vector<uint8_t>& out, float f) {
  const float clamped = std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, 1.0f);
  const auto u = static_cast<uint16_t>(std::lround(clamped * kUnit));
  out.push_back(static_cast<uint8_t>(u & 0xFF));
  out.push_back(static_cast<uint8_t>(u >> 8));
}

// The text's parts between blanks (spaces, tabs, line breaks), in order.
std::vector<std::string_view> partsOf(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    if (end > at) out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

std::vector<uint8_t> encodeWords(const std::vector<WordBox>& words, std::string_view text) {
  const auto parts = partsOf(text);
  bool ofText = parts.size() == words.size();
  for (size_t i = 0; ofText && i < words.size(); ++i) ofText = words[i].Text == parts[i];
  std::vector<uint8_t> out;
  out.push_back(ofText ? kWordsOfText : kWordsWithText);
  for (const WordBox& w : words) {
    if (!ofText) {
      putVarint(out, w.Text.size());
      out.insert(out.end(), w.Text.begin(), w.Text.end());
    }
    for (const float f : {w.X, w.Y, w.W, w.H}) putFraction(out, f);
  }
  return out;
}

Result<std::vector<WordBox>> decodeWords(std::span<const uint8_t> in, std::string_view text) {
  std::vector<WordBox> out;
  if (in.empty()) return out;
  const auto damaged = [] { return fail("text: word boxes damaged", ErrorKind::Invalid); };
  if (in[0] != kWordsWithText && in[0] != kWordsOfText) return damaged();
  const bool ofText = in[0] == kWordsOfText;
  const auto parts = ofText ? partsOf(text) : std::vector<std::string_view>{};
  size_t at = 1;
  while (at < in.size()) {
    WordBox w;
    if (ofText) {
      if (out.size() >= parts.size()) return damaged();
      w.Text = parts[out.size()];
    } else {
      uint64_t len = 0;
      if (!getVarint(in, at, len) || len > in.size() - at) return damaged();
      w.Text.assign(reinterpret_cast<const char*>(in.data() + at), len);
      at += len;
    }
    if (in.size() - at < 8) return damaged();
    for (float* f : {&w.X, &w.Y, &w.W, &w.H}) {
      *f = static_cast<float>(in[at] | (in[at + 1] << 8)) / kUnit;
      at += 2;
    }
    out.push_back(std::move(w));
  }
  return out;
}

// FNV-1a: finds a line's row through a small index instead of an index over
// the texts themselves.
int64_t lineHash(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : s) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return static_cast<int64_t>(h);
}

// The id of the line's row, added when no shot had it yet; 0 for an empty line.
Result<int64_t> lineId(sqlite::Connection& conn, std::string_view line) {
  if (line.empty()) return 0;
  const int64_t hash = lineHash(line);
  {
    auto lease = conn.cached("SELECT id, text FROM text_lines WHERE hash = ?");
    if (!lease) return fail(lease.error());
    sqlite::Statement& st = **lease;
    st.bind(1, hash);
    for (;;) {
      auto row = st.step();
      if (!row) return fail(row.error());
      if (!*row) break;
      if (st.columnText(1) == line) return st.columnInt64(0);
    }
  }
  auto lease = conn.cached("INSERT INTO text_lines (hash, text, folded) VALUES (?, ?, ?)");
  if (!lease) return fail(lease.error());
  const std::string folded = FoldForSearch(line);
  (*lease)->bind(1, hash).bind(2, line).bind(3, std::string_view(folded));
  if (auto s = (*lease)->run(); !s) return fail(s.error());
  return conn.lastInsertId();
}

// The shot's lines as the JSON array of their ids, adding the lines no shot
// had yet.
Result<std::string> lineIds(sqlite::Connection& conn, std::string_view text) {
  std::string out = "[";
  std::unordered_map<std::string_view, int64_t> seen;
  for (size_t start = 0;;) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    auto it = seen.find(line);
    if (it == seen.end()) {
      auto id = lineId(conn, line);
      if (!id) return fail(id.error());
      it = seen.emplace(line, *id).first;
    }
    if (out.size() > 1) out += ',';
    out += fmt::format("{}", it->second);
    if (end == text.size()) break;
    start = end + 1;
  }
  out += ']';
  return out;
}

}  // namespace

// [SECTION] Shared with the store (detail)

namespace detail {

Status initTextSchema(sqlite::Connection& conn) {
  {
    std::string names;
    for (const std::string_view n : kTextObjects) names += fmt::format("{}'{}'", names.empty() ? "" : ", ", n);
    auto present = conn.prepare(fmt::format("SELECT COUNT(*) FROM sqlite_master WHERE name IN ({})", names));
    if (!present) return fail(present.error());
    if (auto row = present->stepRow(); !row) return row;
    if (present->columnInt64(0) == static_cast<int64_t>(std::size(kTextObjects))) return {};
  }
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  int64_t hadPending = 0;
  {
    auto st = conn.prepare("SELECT COUNT(*) FROM sqlite_master WHERE name = 'text_pending'");
    if (!st) return fail(st.error());
    if (auto row = st->stepRow(); !row) return row;
    hadPending = st->columnInt64(0);
  }
  if (auto s = conn.exec(kTextSchema); !s) return s;
  // Shots stored before the text tables existed wait for recognition.
  if (hadPending == 0) {
    if (auto s = conn.exec("INSERT OR IGNORE INTO text_pending (shot_id) SELECT id FROM screenshots"); !s) return s;
  }
  return tx->commit();
}

Result<int64_t> textBytes(sqlite::Connection& conn) {
  auto lease = conn.cached("SELECT bytes FROM text_totals WHERE id = 1");
  if (!lease) return fail(lease.error());
  if (auto row = (*lease)->stepRow(); !row) return fail(row.error());
  return (*lease)->columnInt64(0);
}

// [SECTION] Search: the index query and the folded comparison

std::string FtsQuery(std::string_view folded) {
  std::vector<size_t> starts;  // of each character
  for (size_t i = 0; i < folded.size();) {
    size_t len = 1;
    (void)DecodeUtf8(folded, i, len);
    starts.push_back(i);
    i += len;
  }
  if (starts.size() < 3) return {};
  starts.push_back(folded.size());
  const size_t trigrams = starts.size() - 3;
  constexpr size_t kMaxTerms = 16;
  std::vector<std::string_view> terms;
  for (size_t k = 0; k < std::min(trigrams, kMaxTerms); ++k) {
    const size_t i = trigrams <= kMaxTerms ? k : k * (trigrams - 1) / (kMaxTerms - 1);
    const std::string_view t = folded.substr(starts[i], starts[i + 3] - starts[i]);
    if (std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(t);
  }
  // Each term a string: nothing typed is read as an operator, a column or a prefix.
  std::string out;
  for (const std::string_view t : terms) {
    if (!out.empty()) out += ' ';
    out += '"';
    for (const char c : t) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

namespace {

// Shots marked by the last search, read by kestrune_shot_hit while its list
// is read (under the connection's lock).
class Marks {
 public:
  void reset(int64_t maxId) { bits_.assign(static_cast<size_t>(std::max<int64_t>(maxId, 0) / 64 + 1), 0); }
  void set(int64_t id) {
    if (id >= 0 && static_cast<size_t>(id / 64) < bits_.size()) bits_[static_cast<size_t>(id / 64)] |= 1ULL << (id % 64);
  }
  bool test(int64_t id) const {
    return id >= 0 && static_cast<size_t>(id / 64) < bits_.size() &&
           ((bits_[static_cast<size_t>(id / 64)] >> (id % 64)) & 1U) != 0;
  }

 private:
  std::vector<uint64_t> bits_;
};

// What the last search knows of each line: whether it holds the text, or
// not yet looked at (a line is then read when a shot that shows it is asked).
class LineStates {
 public:
  enum State : uint8_t { kUnknown, kWithout, kWith };
  void reset(int64_t maxId, State fill) { states_.assign(static_cast<size_t>(std::max<int64_t>(maxId, 0) + 1), fill); }
  void set(int64_t id, State s) {
    if (id >= 0 && static_cast<size_t>(id) < states_.size()) states_[static_cast<size_t>(id)] = s;
  }
  // Lines added after the states were made are not known.
  State get(int64_t id) const {
    return id >= 0 && static_cast<size_t>(id) < states_.size() ? static_cast<State>(states_[static_cast<size_t>(id)])
                                                                : kUnknown;
  }
  bool test(int64_t id) const { return get(id) == kWith; }

 private:
  std::vector<uint8_t> states_;
};

Marks& shotMarks() {
  static Marks m;
  return m;
}
LineStates& lineMarks() {
  static LineStates m;
  return m;
}

using Steady = std::chrono::steady_clock;

// Index candidates are checked one by one up to this many; a text found in
// more lines is looked for in all lines in a row, which costs about the same.
constexpr int64_t kMaxCandidates = 5000;
// Lines read in a row per call of a search read in pages.
constexpr int64_t kLinesPerCall = 30000;
// The shots of the matching lines are marked while they are at most this
// many (line, shot) pairs, a share of them per call so that no page waits
// for all; until then, or beyond, each shot is asked for its lines, which
// for such a text mostly ends at its first or second line.
constexpr int64_t kMaxPairs = 400000;
constexpr int64_t kPairsPerCall = 100000;
constexpr int64_t kFirstPagePairs = 20000;

Result<int64_t> maxId(sqlite::Connection& conn, const std::string& sql) {
  auto lease = conn.cached(sql);
  if (!lease) return fail(lease.error());
  if (auto row = (*lease)->stepRow(); !row) return fail(row.error());
  return (*lease)->columnInt64(0);
}

// What the marks were last made for: the pages of one search mark once, as
// long as no shot or text was stored or deleted meanwhile (ids can be taken
// again after a deletion).
struct MarkedFor {
  std::string folded;
  uint64_t version = 0;
  bool valid = false;
  bool whole = false;   // every line is known
  int64_t readTo = 0;   // lines up to this id were read in a row
  bool byShot = false;  // every shot that shows the text is marked
  std::vector<int64_t> unmarked;  // lines whose shots are still to be marked
  int64_t shotFrom = INT64_MIN;   // the last of them is marked up to this shot
  int64_t pairs = 0;              // marked so far
};

MarkedFor& markedFor() {
  static MarkedFor m;
  return m;
}

std::atomic<uint64_t>& dataVersion() {
  static std::atomic<uint64_t> v{0};
  return v;
}

// Rows read between two looks at the clock while marking; as many are read
// past the deadline, so that the marks go on on a slow disk too.
constexpr int64_t kClockRows = 1024;

// Marks the shots of up to `budget` more (line, shot) pairs, until the
// deadline; all shots are marked when no line is left, unless the pairs grew
// past kMaxPairs.
Status markShots(sqlite::Connection& conn, MarkedFor& m, int64_t budget, Steady::time_point deadline) {
  auto lease = conn.cached("SELECT shot_id FROM shot_lines WHERE line_id = ? AND shot_id > ?");
  if (!lease) return fail(lease.error());
  Marks& shots = shotMarks();
  for (int64_t spent = 0; !m.unmarked.empty() && spent < budget;) {
    sqlite::Statement& st = **lease;
    st.reset();
    st.bind(1, m.unmarked.back()).bind(2, m.shotFrom);
    for (;;) {
      // A line shown by many shots goes on where it stopped.
      if (spent >= kClockRows && spent % kClockRows == 0 && Steady::now() > deadline) return {};
      auto row = st.step();
      if (!row) return fail(row.error());
      if (!*row) break;
      m.shotFrom = st.columnInt64(0);
      shots.set(m.shotFrom);
      ++spent;
      if (++m.pairs > kMaxPairs) {
        m.unmarked.clear();  // too many: each shot is asked
        return {};
      }
    }
    m.unmarked.pop_back();
    m.shotFrom = INT64_MIN;
    if (m.unmarked.empty()) m.byShot = true;
  }
  return {};
}

// Reads up to `budget` more lines in a row (all with a negative budget),
// until the deadline; the lines are known when the last one was read.
Status readLines(sqlite::Connection& conn, MarkedFor& m, int64_t budget, Steady::time_point deadline) {
  auto lease = conn.cached("SELECT id, folded FROM text_lines WHERE id > ? ORDER BY id");
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  st.bind(1, m.readTo);
  LineStates& lines = lineMarks();
  for (int64_t n = 0; n != budget; ++n) {
    if (n >= kClockRows && n % kClockRows == 0 && Steady::now() > deadline) return {};
    auto row = st.step();
    if (!row) return fail(row.error());
    if (!*row) {
      m.whole = true;
      if (m.unmarked.empty()) m.byShot = true;
      return {};
    }
    m.readTo = st.columnInt64(0);
    const bool with = st.columnText(1).find(m.folded) != std::string_view::npos;
    lines.set(m.readTo, with ? LineStates::kWith : LineStates::kWithout);
    if (with) m.unmarked.push_back(m.readTo);
  }
  return {};
}

// Starts the marks for a text: the index candidates tell the lines that hold
// it when they are few; else the lines are read in a row, a share per call,
// and until then each line is read when a shot that shows it is asked.
Status startMarks(sqlite::Connection& conn, MarkedFor& m, std::string_view fts, Steady::time_point deadline) {
  auto maxLine = maxId(conn, "SELECT COALESCE(MAX(id), 0) FROM text_lines");
  if (!maxLine) return fail(maxLine.error());
  auto maxShot = maxId(conn, "SELECT COALESCE(MAX(id), 0) FROM screenshots");
  if (!maxShot) return fail(maxShot.error());
  shotMarks().reset(*maxShot);
  LineStates& lines = lineMarks();
  std::vector<int64_t> found, without;
  bool complete = false;
  if (!fts.empty()) {
    auto lease = conn.cached("SELECT rowid, folded FROM text_fts WHERE text_fts MATCH ?");
    if (!lease) return fail(lease.error());
    sqlite::Statement& st = **lease;
    st.bind(1, fts);
    for (int64_t n = 0; n < kMaxCandidates; ++n) {
      // A cold file: the candidates wait for the next page.
      if (n % 32 == 31 && Steady::now() > deadline) break;
      auto row = st.step();
      if (!row) return fail(row.error());
      if (!*row) {
        complete = true;
        break;
      }
      const bool with = st.columnText(1).find(m.folded) != std::string_view::npos;
      (with ? found : without).push_back(st.columnInt64(0));
    }
  }
  if (complete) {
    lines.reset(*maxLine, LineStates::kWithout);
    for (const int64_t id : found) lines.set(id, LineStates::kWith);
    m.whole = true;
    m.unmarked = std::move(found);
    if (m.unmarked.empty()) m.byShot = true;
    return {};
  }
  // What the candidates told stays known; every other line is read when asked for.
  lines.reset(*maxLine, LineStates::kUnknown);
  for (const int64_t id : found) lines.set(id, LineStates::kWith);
  for (const int64_t id : without) lines.set(id, LineStates::kWithout);
  return {};
}

}  // namespace

void noteDataChanged() { dataVersion().fetch_add(1); }

Result<bool> markTextHits(sqlite::Connection& conn, std::string_view folded, std::string_view fts, Marking marking,
                          Steady::time_point deadline) {
  MarkedFor& m = markedFor();
  const uint64_t version = dataVersion().load();
  Status s;
  const bool atOnce = marking == Marking::AtOnce;
  if (atOnce) deadline = Steady::time_point::max();
  if (!(m.valid && m.version == version && m.folded == folded)) {
    MarkedFor fresh;
    fresh.folded = std::string(folded);
    fresh.version = version;
    m = std::move(fresh);
    s = startMarks(conn, m, fts, deadline);
    m.valid = bool(s);
  }
  // The first page only reads what the shots it shows need.
  if (s && !m.whole && marking != Marking::FirstPage) s = readLines(conn, m, atOnce ? -1 : kLinesPerCall, deadline);
  // The shots of the lines a share at a time, while marking them pays.
  if (s && m.whole && !m.byShot && !m.unmarked.empty()) {
    s = markShots(conn, m, atOnce ? kMaxPairs : marking == Marking::FirstPage ? kFirstPagePairs : kPairsPerCall,
                  deadline);
  }
  if (!s) {
    m.valid = false;
    return fail(s.error());
  }
  return !m.byShot;
}

namespace {

bool foldedContains(std::string_view hay, std::string_view needle) {
  if (needle.empty()) return true;
  const bool ascii = std::all_of(hay.begin(), hay.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
  if (!ascii) return FoldForSearch(hay).find(needle) != std::string::npos;
  // Most titles: no copy.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  if (needle.size() > hay.size()) return false;
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

void containsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto text = [](sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p == nullptr ? std::string_view() : std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)));
  };
  sqlite3_result_int(ctx, foldedContains(text(argv[0]), text(argv[1])) ? 1 : 0);
}

template <auto marks>
void markedFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_int(ctx, marks().test(sqlite3_value_int64(argv[0])) ? 1 : 0);
}

}  // namespace

bool textContains(std::string_view text, std::string_view folded) { return foldedContains(text, folded); }

Result<bool> shotShowsText(sqlite::Connection& conn, int64_t shotId, std::string_view folded, bool broad) {
  // Marked shots show the text, also while not all are marked yet.
  if (shotMarks().test(shotId) || !broad) return shotMarks().test(shotId);
  LineStates& lines = lineMarks();
  auto lease = conn.cached("SELECT line_id FROM shot_lines WHERE shot_id = ?");
  if (!lease) return fail(lease.error());
  sqlite::Statement& st = **lease;
  st.bind(1, shotId);
  for (;;) {
    auto row = st.step();
    if (!row) return fail(row.error());
    if (!*row) return false;
    const int64_t line = st.columnInt64(0);
    LineStates::State state = lines.get(line);
    if (state == LineStates::kUnknown) {
      auto text = conn.cached("SELECT folded FROM text_lines WHERE id = ?");
      if (!text) return fail(text.error());
      (*text)->bind(1, line);
      auto found = (*text)->step();
      if (!found) return fail(found.error());
      state = *found && (*text)->columnText(0).find(folded) != std::string_view::npos ? LineStates::kWith
                                                                                      : LineStates::kWithout;
      lines.set(line, state);
    }
    if (state == LineStates::kWith) return true;
  }
}

int registerSearchFunctions(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "kestrune_contains", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, containsFunction, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "kestrune_shot_hit", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                    markedFunction<shotMarks>, nullptr, nullptr, nullptr);
  }
  if (rc == SQLITE_OK) {
    rc = sqlite3_create_function_v2(db, "kestrune_line_hit", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                    markedFunction<lineMarks>, nullptr, nullptr, nullptr);
  }
  return rc;
}

}  // namespace detail

// [SECTION] Saving and loading a shot's text

Status SaveText(int64_t shotId, const ShotText& text) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  sqlite::Connection& conn = locked->conn;
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  {
    auto lease = conn.cached("SELECT 1 FROM screenshots WHERE id = ?");
    if (!lease) return fail(lease.error());
    (*lease)->bind(1, shotId);
    auto row = (*lease)->step();
    if (!row) return fail(row.error());
    if (!*row) return {};  // deleted meanwhile: nothing to keep
  }
  {
    // First, so that lines only the old text showed are not looked up and then deleted.
    auto lease = conn.cached("DELETE FROM shot_text WHERE shot_id = ?");
    if (!lease) return fail(lease.error());
    if (auto s = (*lease)->bind(1, shotId).run(); !s) return s;
  }
  auto ids = lineIds(conn, text.Text);
  if (!ids) return fail(ids.error());
  const std::vector<uint8_t> words = encodeWords(text.Words, text.Text);
  auto lease = conn.cached("INSERT INTO shot_text (shot_id, lines, words, bytes) VALUES (?, ?, ?, ?)");
  if (!lease) return fail(lease.error());
  (*lease)
      ->bind(1, shotId)
      .bind(2, std::string_view(*ids))
      .bindBlob(3, words)
      .bind(4, static_cast<int64_t>(ids->size() + words.size()));
  if (auto s = (*lease)->run(); !s) return s;
  detail::noteDataChanged();
  return tx->commit();
}

Result<ShotText> LoadText(int64_t shotId) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  sqlite::Connection& conn = locked->conn;
  auto words = conn.cached("SELECT words FROM shot_text WHERE shot_id = ?");
  if (!words) return fail(words.error());
  (*words)->bind(1, shotId);
  if (auto row = (*words)->stepRow(); !row) return fail(row.error());
  ShotText out;
  {
    auto lease = conn.cached(
        "SELECT COALESCE(l.text, '') FROM shot_text t, json_each(t.lines) j"
        " LEFT JOIN text_lines l ON l.id = j.value WHERE t.shot_id = ? ORDER BY j.key");
    if (!lease) return fail(lease.error());
    (*lease)->bind(1, shotId);
    for (bool first = true;; first = false) {
      auto row = (*lease)->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      if (!first) out.Text += '\n';
      out.Text += (*lease)->columnText(0);
    }
  }
  auto decoded = decodeWords((*words)->columnBlob(0), out.Text);
  if (!decoded) return fail(decoded.error());
  out.Words = std::move(*decoded);
  return out;
}

Status DeleteAllText() {
  // Not while a compacted copy is made: taking it over would bring the text back.
  std::lock_guard bulk(detail::bulkMutex());
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  sqlite::Connection& conn = locked->conn;
  auto tx = sqlite::Transaction::begin(conn);
  if (!tx) return fail(tx.error());
  // Dropped and made anew rather than emptied row by row through the
  // triggers; the freed pages are zeroed (secure_delete). Every shot waits again.
  if (auto s = detail::dropQuarterText(conn); !s) return s;
  if (auto s = conn.exec("DROP TABLE text_fts; DROP TABLE shot_lines; DROP TABLE shot_text;"
                         " DROP TABLE text_lines; DROP TABLE text_totals;");
      !s) {
    return s;
  }
  if (auto s = conn.exec(kTextSchema); !s) return s;
  if (auto s = detail::restoreQuarterTextTriggers(conn); !s) return s;
  if (auto s = conn.exec("INSERT OR IGNORE INTO text_pending (shot_id) SELECT id FROM screenshots"); !s) return s;
  detail::noteDataChanged();
  if (auto s = tx->commit(); !s) return s;
  return detail::truncateLog(conn);
}

// [SECTION] The recognition backlog

Result<std::vector<int64_t>> ShotsWithoutText(int64_t limit, int64_t belowId) {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto lease = locked->conn.cached("SELECT shot_id FROM text_pending WHERE shot_id < ? ORDER BY shot_id DESC LIMIT ?");
  if (!lease) return fail(lease.error());
  (*lease)->bind(1, belowId).bind(2, limit);
  std::vector<int64_t> out;
  for (;;) {
    auto row = (*lease)->step();
    if (!row) return fail(row.error());
    if (!*row) return out;
    out.push_back((*lease)->columnInt64(0));
  }
}

Result<int64_t> CountWithoutText() {
  auto locked = detail::acquire();
  if (!locked) return fail(locked.error());
  auto lease = locked->conn.cached("SELECT COUNT(*) FROM text_pending");
  if (!lease) return fail(lease.error());
  if (auto row = (*lease)->stepRow(); !row) return fail(row.error());
  return (*lease)->columnInt64(0);
}

}  // namespace kestrune::db
