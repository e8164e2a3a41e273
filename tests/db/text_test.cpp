#include "db/text.h"

#include <algorithm>
#include <fstream>

#include "db/dbtest.h"
#include "db/handle.h"
#include "db/queries.h"
#include "db/retention.h"

namespace kestrune::db {
namespace {

using kestrune::testing::DbTest;
using kestrune::testing::RawDb;
using kestrune::testing::TempDir;

class TextTest : public DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    sid_ = session("s");
  }
  int64_t shot(int64_t ms, const std::string& title = "t") {
    auto id = Insert({.SessionID = sid_, .CapturedAt = FromUnixMs(ms), .WindowTitle = title, .ProcessName = "p.exe",
                      .Width = 640, .Height = 480, .Jpeg = std::vector<uint8_t>(100, 7)});
    EXPECT_TRUE(id) << id.error().text();
    return id.value_or(0);
  }
  void save(int64_t id, const ShotText& t) {
    auto s = SaveText(id, t);
    ASSERT_TRUE(s) << s.error().text();
  }
  std::vector<int64_t> waiting(int64_t limit = 100, int64_t below = INT64_MAX) {
    auto ids = ShotsWithoutText(limit, below);
    EXPECT_TRUE(ids) << ids.error().text();
    return ids.value_or(std::vector<int64_t>{});
  }
  int64_t sid_ = 0;
};

TEST_F(TextTest, InsertReturnsTheNewRowsId) {
  const int64_t a = shot(1000);
  const int64_t b = shot(500);
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(RawDb(dbPath()).text("SELECT window_title FROM screenshots WHERE id = " + std::to_string(b)), "t");
}

// Lines come back in order, repeated and empty ones included; word boxes
// to 1/65535 of the image, out-of-range edges clamped.
TEST_F(TextTest, SavedTextLoadsBack) {
  const int64_t id = shot(1000);
  const ShotText in{
      .Text = "Systemeinstellungen\n\nM\xc3\xbcller & S\xc3\xb6hne\nOK\nOK\n",
      .Words = {{"Systemeinstellungen", 0.1f, 0.2f, 0.3f, 0.04f},
                {"M\xc3\xbcller", 0.0f, 1.0f, 0.123456f, 0.5f},
                {"", 0.5f, 0.5f, 0.0f, 0.0f},
                {"OK", -0.5f, 1.5f, 2.0f, 0.25f}}};
  save(id, in);
  auto out = LoadText(id);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->Text, in.Text);
  ASSERT_EQ(out->Words.size(), in.Words.size());
  for (size_t i = 0; i < in.Words.size(); ++i) {
    const WordBox& w = out->Words[i];
    const WordBox& want = in.Words[i];
    EXPECT_EQ(w.Text, want.Text);
    EXPECT_NEAR(w.X, std::clamp(want.X, 0.0f, 1.0f), 1.0 / 65535) << i;
    EXPECT_NEAR(w.Y, std::clamp(want.Y, 0.0f, 1.0f), 1.0 / 65535) << i;
    EXPECT_NEAR(w.W, std::clamp(want.W, 0.0f, 1.0f), 1.0 / 65535) << i;
    EXPECT_NEAR(w.H, std::clamp(want.H, 0.0f, 1.0f), 1.0 / 65535) << i;
  }
}

// Words that are the text's parts, as the recogniser gives them, are not
// stored twice: their boxes are all the blob holds.
TEST_F(TextTest, WordsOfTheTextKeepOnlyTheirBoxes) {
  const int64_t id = shot(1000);
  const ShotText in{.Text = "Rechnung  4711\n\tSumme: 12,50 \xe2\x82\xac",
                    .Words = {{"Rechnung", 0.1f, 0.1f, 0.2f, 0.05f},
                              {"4711", 0.3f, 0.1f, 0.1f, 0.05f},
                              {"Summe:", 0.1f, 0.2f, 0.1f, 0.05f},
                              {"12,50", 0.2f, 0.2f, 0.1f, 0.05f},
                              {"\xe2\x82\xac", 0.3f, 0.2f, 0.02f, 0.05f}}};
  save(id, in);
  RawDb raw(dbPath());
  EXPECT_EQ(raw.num("SELECT LENGTH(words) FROM shot_text"), 1 + 8 * 5);
  auto out = LoadText(id);
  ASSERT_TRUE(out) << out.error().text();
  EXPECT_EQ(out->Text, in.Text);
  ASSERT_EQ(out->Words.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(out->Words[i].Text, in.Words[i].Text);
    EXPECT_NEAR(out->Words[i].X, in.Words[i].X, 1.0 / 65535);
  }
  // A damaged blob is an error, not a crash.
  raw.exec("UPDATE shot_text SET words = x'02ffff'");
  auto bad = LoadText(id);
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.error().text().find("damaged"), std::string::npos);
}

TEST_F(TextTest, MissingTextAndMissingShots) {
  const int64_t id = shot(1000);
  auto none = LoadText(id);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().is(ErrorKind::NoRows));

  // An empty text marks the shot as recognised.
  save(id, {});
  auto empty = LoadText(id);
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(*empty, ShotText{});
  EXPECT_TRUE(waiting().empty());

  // A shot deleted meanwhile: nothing is stored, and no error.
  save(id + 50, {.Text = "weg", .Words = {{"weg", 0, 0, 0.1f, 0.1f}}});
  EXPECT_FALSE(LoadText(id + 50));
  RawDb raw(dbPath());
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_lines"), 0);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM shot_text"), 1);
}

// A line shown by many shots is stored and indexed once; it goes with the
// last shot that shows it, and a replaced text takes its own lines along.
TEST_F(TextTest, LinesAreSharedAndGoWithTheirLastShot) {
  const int64_t a = shot(1000), b = shot(2000), c = shot(3000);
  save(a, {.Text = "Datei Bearbeiten Ansicht\nBericht 2024\nnur a", .Words = {}});
  save(b, {.Text = "Datei Bearbeiten Ansicht\nBericht 2024\nnur b", .Words = {}});
  save(c, {.Text = "Datei Bearbeiten Ansicht\nzuerst c", .Words = {}});
  RawDb raw(dbPath());
  const auto lines = [&] { return raw.column("SELECT text FROM text_lines ORDER BY text", 0); };
  EXPECT_EQ(lines(), (std::vector<std::string>{"Bericht 2024", "Datei Bearbeiten Ansicht", "nur a", "nur b",
                                               "zuerst c"}));
  save(c, {.Text = "Datei Bearbeiten Ansicht\ndann c", .Words = {}});
  EXPECT_EQ(lines(), (std::vector<std::string>{"Bericht 2024", "Datei Bearbeiten Ansicht", "dann c", "nur a",
                                               "nur b"}));
  raw.exec("DELETE FROM screenshots WHERE id IN (" + std::to_string(a) + ", " + std::to_string(b) + ")");
  EXPECT_EQ(lines(), (std::vector<std::string>{"Datei Bearbeiten Ansicht", "dann c"}));
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM shot_lines"), 2);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%ansicht%'"), 1);
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%bericht%'"), 0);
  raw.exec("INSERT INTO text_fts (text_fts) VALUES ('integrity-check')");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

TEST_F(TextTest, BacklogIsNewestFirstAndPages) {
  std::vector<int64_t> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(shot(1000 + i));
  save(ids[4], {.Text = "erkannt", .Words = {}});
  EXPECT_EQ(waiting(), (std::vector<int64_t>{ids[5], ids[3], ids[2], ids[1], ids[0]}));
  EXPECT_EQ(waiting(2), (std::vector<int64_t>{ids[5], ids[3]}));
  EXPECT_EQ(waiting(2, ids[3]), (std::vector<int64_t>{ids[2], ids[1]}));
  EXPECT_EQ(waiting(2, ids[0]), std::vector<int64_t>{});
  auto n = CountWithoutText();
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 5);

  // A deleted shot leaves the backlog.
  RawDb(dbPath()).exec("DELETE FROM screenshots WHERE id = " + std::to_string(ids[5]));
  EXPECT_EQ(waiting(1), std::vector<int64_t>{ids[3]});
  EXPECT_EQ(CountWithoutText().value_or(-1), 4);
}

TEST_F(TextTest, DeleteAllTextForgetsEveryTextAndQueuesEveryShot) {
  const int64_t a = shot(1000), b = shot(2000);
  save(a, {.Text = "Kontostand 1234", .Words = {{"Kontostand", 0, 0, 0.5f, 0.1f}}});
  save(b, {.Text = "Kontostand 1234\nGeheim", .Words = {}});
  auto before = Stats();
  ASSERT_TRUE(before);
  ASSERT_TRUE(DeleteAllText());
  EXPECT_FALSE(LoadText(a));
  EXPECT_FALSE(LoadText(b));
  EXPECT_EQ(waiting(), (std::vector<int64_t>{b, a}));
  RawDb raw(dbPath());
  for (const char* table : {"text_lines", "shot_text", "shot_lines"}) {
    EXPECT_EQ(raw.count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%konto%'"), 0);
  auto after = Stats();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->Bytes, 2 * 100);

  // The tables are whole again: text is stored and found as before.
  save(a, {.Text = "Neu", .Words = {}});
  EXPECT_EQ(LoadText(a).value_or(ShotText{}).Text, "Neu");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

// The list read newest first in pages, turned into list order.
std::vector<int64_t> foundInPages(const std::string& search, const PageLimits& limits) {
  std::vector<int64_t> out;
  ListCursor cursor;
  for (int page = 0; !cursor.done && page < 10000; ++page) {
    auto s = ListPage(search, cursor, limits, [&out](const Screenshot& row) { out.push_back(row.ID); });
    EXPECT_TRUE(s) << search << ": " << s.error().text();
    if (!s) break;
  }
  EXPECT_TRUE(cursor.done) << search;
  std::reverse(out.begin(), out.end());
  return out;
}

// The shots a search finds; read in pages they are the same, also when each
// page's time is up at once (a shot per page, the marks made in shares).
std::vector<int64_t> found(const std::string& search) {
  std::vector<int64_t> out;
  auto s = ListEach(search, [&out](const Screenshot& row) { out.push_back(row.ID); });
  EXPECT_TRUE(s) << search << ": " << s.error().text();
  const PageLimits pages[] = {{.rows = 1}, {.matches = 1}, {.matches = 2, .rows = 3}, {.time = std::chrono::nanoseconds(0)}};
  for (const PageLimits& limits : pages) {
    detail::noteDataChanged();  // each way makes its own marks
    EXPECT_EQ(foundInPages(search, limits), out)
        << search << " in pages of " << limits.rows << " rows, " << limits.time.count() << " ns";
  }
  return out;
}

// The index query holds only quoted terms, whatever was typed.
TEST(FtsQuery, EveryTermIsAQuotedTrigram) {
  struct Case {
    const char* folded;
    const char* query;
  };
  const Case cases[] = {
      {"einstellung", R"("ein" "ins" "nst" "ste" "tel" "ell" "llu" "lun" "ung")"},
      {"", ""},
      {"ab", ""},
      {"\"", ""},
      {"\"\"", ""},
      {"\"\"\"", R"("""""""")"},
      {"a\"b", R"("a""b")"},
      {"***", R"("***")"},
      {"a*", ""},
      {"near(a b)", R"q("nea" "ear" "ar(" "r(a" "(a " "a b" " b)")q"},
      {"-x-", R"("-x-")"},
      {"x or y", R"("x o" " or" "or " "r y")"},
      {"col:val", R"("col" "ol:" "l:v" ":va" "val")"},
      {"^ab", R"("^ab")"},
      {"aaaa", R"("aaa")"},
      {"\xc3\xa4\xc3\xb6\xc3\xbc\xc3\x9f", "\"\xc3\xa4\xc3\xb6\xc3\xbc\" \"\xc3\xb6\xc3\xbc\xc3\x9f\""},
      {"%_%", R"("%_%")"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::FtsQuery(c.folded), c.query) << c.folded;

  // A long text: sixteen terms spread over it, first and last among them.
  const std::string line = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string q = detail::FtsQuery(line);
  EXPECT_EQ(std::count(q.begin(), q.end(), '"'), 32);
  EXPECT_TRUE(q.starts_with("\"abc\" ")) << q;
  EXPECT_TRUE(q.ends_with(" \"789\"")) << q;
}

// The search finds any part of a word in titles, programs and recognised
// lines alike, in the search form, and each shot once.
TEST_F(TextTest, SearchFindsTitlesProgramsAndText) {
  const int64_t a = shot(1000, "Editor"), b = shot(2000, "Mail"), c = shot(3000, "Systemeinstellungen"),
                d = shot(4000, "Leer"), e = shot(5000, "Browser");
  save(a, {.Text = "Datei\nSystemeinstellungen \xc3\xb6" "ffnen\nDatei", .Words = {}});
  save(b, {.Text = "Betreff: Einstellung der Zahlungen\nM\xc3\xbcller", .Words = {}});
  save(d, {.Text = "nichts davon", .Words = {}});
  save(e, {.Text = "Datei", .Words = {}});
  struct Case {
    const char* search;
    std::vector<int64_t> want;
  };
  const Case cases[] = {
      {"einstellung", {a, b, c}},
      {"EINSTELLUNG", {a, b, c}},
      {"Einstellungen", {a, c}},
      {"\xc3\x96" "FFNEN", {a}},
      {"offnen", {a}},
      {"mueller", {}},
      {"MULLER", {b}},
      {"datei", {a, e}},
      {"st", {a, b, c}},  // under three characters: the lines are read
      {"\xc3\xbc", {a, b, c}},  // "u", as the marks go
      {"p.exe", {a, b, c, d, e}},
      {"einstellungen offnen datei", {}},  // lines are matched one by one
      {"zahlungen\nm", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.search), c.want) << c.search;
}

// A text in a large share of the lines (the first letters typed) is looked
// for in each shot's own lines instead of marking the shots of each line:
// both ways find the same shots.
TEST_F(TextTest, SearchOverManyLinesFindsTheSameShotsAsOverFew) {
  const int64_t many = shot(1000, "Xyz"), other = shot(2000, "Xyz"), none = shot(3000, "Xyz"), one = shot(4000, "Xyz");
  std::string lines;
  for (int i = 0; i < 2100; ++i) lines += "eintrag " + std::to_string(i) + "\n";
  save(many, {.Text = lines + "zusatz", .Words = {}});
  save(other, {.Text = "nichts davon\nzusatz", .Words = {}});
  save(none, {.Text = "", .Words = {}});
  save(one, {.Text = "Eintrag 17", .Words = {}});
  struct Case {
    const char* search;
    std::vector<int64_t> want;
  };
  const Case cases[] = {
      {"g", {many, one}},              // 2,101 of 2,104 lines, one letter
      {"EINTRAG", {many, one}},        // the same through the index
      {"eintrag 17", {many, one}},     // a few lines
      {"eintrag 2099", {many}},
      {"zusatz", {many, other}},
      {"davon", {other}},
      {"x", {many, other, none, one}},  // the title
      {"q", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(found(c.search), c.want) << c.search;
}

// Text typed into the search reaches neither the index query language nor
// a pattern: each hostile text finds the one shot that shows it literally.
TEST_F(TextTest, HostileSearchTextIsMatchedLiterally) {
  const char* texts[] = {"say \"hi\" now", "NEAR(foo bar)", "-minus", "st*r", "lone \" quote", "a_b", "100%",
                         "x AND y", "col:val", "^start", "{a b}", "'; DROP TABLE shot_text; --"};
  std::vector<int64_t> ids;
  for (const char* t : texts) {
    ids.push_back(shot(static_cast<int64_t>(ids.size()) * 1000, "titel"));
    save(ids.back(), {.Text = std::string("zeile ") + t, .Words = {}});
  }
  for (size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(found(texts[i]), std::vector<int64_t>{ids[i]}) << texts[i];
  }
  const std::pair<const char*, std::vector<int64_t>> more[] = {
      {"\"", {ids[0], ids[4]}}, {"*", {ids[3]}}, {"_", {ids[5], ids[11]}}, {"%", {ids[6]}}, {"-", {ids[2], ids[11]}},
      {"NEAR", {ids[1]}},       {"AND", {ids[7]}},
  };
  for (const auto& [search, want] : more) EXPECT_EQ(found(search), want) << search;
  EXPECT_EQ(RawDb(dbPath()).count("SELECT COUNT(*) FROM shot_text"), static_cast<int64_t>(std::size(texts)));
}

// Pages whose time is up at once make the marks a share at a time: with
// more lines and more (line, shot) pairs than one share holds, they still
// find every shot.
TEST_F(TextTest, MarksMadeAShareAtATimeFindEveryShot) {
  std::vector<int64_t> all, open;
  for (int i = 0; i < 1500; ++i) {
    const int64_t id = shot(1000 + i, "Xyz");
    save(id, {.Text = "Posten " + std::to_string(i) + (i % 3 == 0 ? " offen" : " bezahlt"), .Words = {}});
    all.push_back(id);
    if (i % 3 == 0) open.push_back(id);
  }
  EXPECT_EQ(found("posten"), all);
  EXPECT_EQ(found("offen"), open);
  EXPECT_EQ(found("n"), all);
}

// A search read in pages sees text stored between its pages, and the shots
// stored after it was read come with their matches from where it ended.
TEST_F(TextTest, PagesSeeTextStoredBetweenThemAndNewShotsFollow) {
  shot(1000);
  const int64_t b = shot(2000);
  shot(3000);
  const int64_t d = shot(4000);
  save(d, {.Text = "Zeile mit Quittung", .Words = {}});
  std::vector<int64_t> got;
  const auto take = [&got](const Screenshot& s) { got.push_back(s.ID); };
  ListCursor cursor;
  ASSERT_TRUE(ListPage("quittung", cursor, {.rows = 1}, take));
  EXPECT_EQ(got, std::vector<int64_t>{d});
  EXPECT_EQ(cursor.newestId, d);
  save(b, {.Text = "Quittung", .Words = {}});  // recognised meanwhile
  while (!cursor.done) ASSERT_TRUE(ListPage("quittung", cursor, {.rows = 1}, take));
  EXPECT_EQ(got, (std::vector<int64_t>{d, b}));
  EXPECT_EQ(cursor.newestId, d) << "the newest stays the first page's";

  const int64_t e = shot(5000, "Quittung.pdf"), f = shot(6000);
  got.clear();
  auto end = ListMatchesAfter("quittung", 2000, b, take);
  ASSERT_TRUE(end) << end.error().text();
  EXPECT_EQ(got, (std::vector<int64_t>{d, e}));
  EXPECT_EQ(end->newestId, f);
  EXPECT_EQ(end->newestMs, 6000);
  got.clear();
  end = ListMatchesAfter("quittung", 6000, f, take);
  ASSERT_TRUE(end);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(end->newestMs, INT64_MIN) << "nothing after the end";
}

// The running total of the text against a recount.
void expectTextTotalsExact(RawDb& raw) {
  EXPECT_EQ(raw.num("SELECT bytes FROM text_totals"),
            raw.num("SELECT (SELECT COALESCE(SUM(bytes), 0) FROM shot_text) + (SELECT COALESCE(SUM("
                    "LENGTH(CAST(text AS BLOB)) + LENGTH(CAST(folded AS BLOB))), 0) FROM text_lines)"));
  raw.exec("INSERT INTO text_fts (text_fts) VALUES ('integrity-check')");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

// Whichever way a shot is deleted, its text goes in the same transaction:
// the lines only it showed leave the index, the lines it shared stay with
// the shot that still shows them, and the bytes count in every total.
TEST(DbText, EveryDeletionTakesTheTextAlong) {
  const TimePoint now = FromUnixMs(1714557600000);  // 2024-05-01
  const int64_t day = 86400000;
  struct Case {
    const char* name;
    std::function<Result<int64_t>(int64_t keptBytes)> remove;
  };
  const Case cases[] = {
      {"retention", [&](int64_t) { return CleanupAt(now, 30); }},
      {"range", [&](int64_t) { return DeleteRange(ToUnixMs(now) - 50 * day, ToUnixMs(now) - 35 * day); }},
      {"budget", [&](int64_t) -> Result<int64_t> {
         auto t = Stats();
         if (!t) return fail(t.error());
         return TrimToBudget(t->Bytes / 2);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    eventlog::ResetForTest();
    ASSERT_TRUE(Open(tmp.str()));
    const int64_t sid = NewSession("s").value_or(0);
    const auto add = [&](int64_t ms, size_t jpeg) {
      return Insert({.SessionID = sid, .CapturedAt = FromUnixMs(ms), .WindowTitle = "t", .ProcessName = "p",
                     .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>(jpeg, 1)})
          .value_or(0);
    };
    const int64_t old1 = add(ToUnixMs(now) - 45 * day, 10000), old2 = add(ToUnixMs(now) - 40 * day, 10000),
                  kept = add(ToUnixMs(now) - day, 100);
    ASSERT_TRUE(SaveText(old1, {.Text = "Gehaltsabrechnung Mai\nDatei Bearbeiten",
                                .Words = {{"Gehaltsabrechnung", 0.1f, 0.1f, 0.3f, 0.02f}}}));
    ASSERT_TRUE(SaveText(old2, {.Text = "Kontoauszug 0815\nDatei Bearbeiten", .Words = {}}));
    ASSERT_TRUE(SaveText(kept, {.Text = "Datei Bearbeiten\nneu", .Words = {}}));
    RawDb raw(tmp / kFileName);
    const int64_t keptBytes = 100 + raw.num(fmt::format("SELECT bytes FROM shot_text WHERE shot_id = {}", kept));

    // Before: the clean-up panel's count holds JPEGs and text.
    auto range = CountRange(ToUnixMs(now) - 50 * day, ToUnixMs(now) - 35 * day);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->Count, 2);
    EXPECT_EQ(range->Bytes, 20000 + raw.num(fmt::format("SELECT SUM(bytes) FROM shot_text WHERE shot_id IN ({}, {})",
                                                        old1, old2)));
    auto n = c.remove(keptBytes);
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(*n, 2);
    for (const int64_t gone : {old1, old2}) EXPECT_FALSE(LoadText(gone)) << gone;
    EXPECT_EQ(LoadText(kept).value_or(ShotText{}).Text, "Datei Bearbeiten\nneu");
    EXPECT_EQ(raw.column("SELECT text FROM text_lines ORDER BY id", 0),
              (std::vector<std::string>{"Datei Bearbeiten", "neu"}));
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%abrechnung%'"), 0);
    EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%0815%'"), 0);
    auto totals = Stats();
    ASSERT_TRUE(totals);
    EXPECT_EQ(totals->Count, 1);
    EXPECT_EQ(totals->Bytes, 100 + raw.num("SELECT bytes FROM text_totals"));
    EXPECT_GT(totals->Bytes, keptBytes);  // the line texts too
    expectTextTotalsExact(raw);
    Close();
  }
}

// Compaction keeps every text; what is stored while its copy is made comes
// over (the shots) or waits for recognition again (their text).
TEST(DbText, CompactionKeepsTheTextAndRequeuesWhatItCouldNotCarry) {
  TempDir tmp;
  eventlog::ResetForTest();
  ASSERT_TRUE(Open(tmp.str()));
  const int64_t sid = NewSession("s").value_or(0);
  const auto add = [&](int64_t ms) {
    return Insert({.SessionID = sid, .CapturedAt = FromUnixMs(ms), .WindowTitle = "t", .ProcessName = "p",
                   .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>(500, 1)})
        .value_or(0);
  };
  const int64_t a = add(1000), b = add(2000);
  ASSERT_TRUE(SaveText(a, {.Text = "Vertrag Seite 1", .Words = {{"Vertrag", 0.5f, 0.5f, 0.1f, 0.1f}}}));
  int64_t c = 0;
  SetBulkHookForTest([&] {
    c = add(3000);
    ASSERT_TRUE(SaveText(c, {.Text = "waehrend der Kopie", .Words = {}}));
    ASSERT_TRUE(SaveText(b, {.Text = "auch waehrend der Kopie", .Words = {}}));
  });
  auto s = Vacuum();
  SetBulkHookForTest({});
  ASSERT_TRUE(s) << s.error().text();
  auto textA = LoadText(a);
  ASSERT_TRUE(textA);
  EXPECT_EQ(textA->Text, "Vertrag Seite 1");
  EXPECT_EQ(textA->Words.size(), 1u);
  EXPECT_EQ(ShotsWithoutText(10).value_or(std::vector<int64_t>{}), (std::vector<int64_t>{c, b}));
  std::vector<int64_t> hits;
  ASSERT_TRUE(ListEach("vertrag", [&](const Screenshot& row) { hits.push_back(row.ID); }));
  EXPECT_EQ(hits, std::vector<int64_t>{a});
  RawDb raw(tmp / kFileName);
  expectTextTotalsExact(raw);
  Close();
}

// A file written before the text tables: every shot waits for recognition.
// A file with them stays usable to a program that knows nothing of them (an
// earlier version, the sqlite3 shell): it sees its own tables unchanged, and
// the shots it stores or deletes keep the text tables right.
TEST(DbText, OldFilesUpgradeAndNewFilesServeOlderPrograms) {
  TempDir tmp;
  const std::string path = tmp / "recorder.db";
  std::ofstream(path).close();
  {
    RawDb old(path);
    old.exec(
        "PRAGMA journal_mode=WAL;"
        "CREATE TABLE sessions (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, started_at INTEGER NOT NULL);"
        "CREATE TABLE screenshots (id INTEGER PRIMARY KEY, session_id INTEGER NOT NULL REFERENCES sessions(id),"
        " captured_at INTEGER NOT NULL, window_title TEXT NOT NULL DEFAULT '', process_name TEXT NOT NULL DEFAULT '',"
        " monitor_count INTEGER NOT NULL DEFAULT 1, width INTEGER NOT NULL DEFAULT 0,"
        " height INTEGER NOT NULL DEFAULT 0, jpeg_data BLOB NOT NULL);"
        "CREATE INDEX idx_ss_time ON screenshots(captured_at);"
        "INSERT INTO sessions VALUES (1, 'alt', 1714557600);"
        "INSERT INTO screenshots (session_id, captured_at, jpeg_data)"
        " VALUES (1, 1000, x'01'), (1, 2000, x'02'), (1, 3000, x'03');");
  }
  const std::string before = RawDb(path).text(
      "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master"
      " WHERE name IN ('sessions', 'screenshots', 'idx_ss_time') ORDER BY name)");
  ASSERT_TRUE(Open(tmp.str()));
  EXPECT_EQ(ShotsWithoutText(10).value_or(std::vector<int64_t>{}), (std::vector<int64_t>{3, 2, 1}));
  ASSERT_TRUE(SaveText(2, {.Text = "Rechnung Nr. 4711\nFenster", .Words = {}}));
  ASSERT_TRUE(SaveText(3, {.Text = "Fenster", .Words = {}}));
  Close();

  // A second open finds everything in place and changes no schema.
  const int64_t schema = RawDb(path).num("PRAGMA schema_version");
  ASSERT_TRUE(Open(tmp.str()));
  Close();
  EXPECT_EQ(RawDb(path).num("PRAGMA schema_version"), schema);

  RawDb raw(path);
  EXPECT_EQ(raw.text("SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master"
                     " WHERE name IN ('sessions', 'screenshots', 'idx_ss_time') ORDER BY name)"),
            before);
  // What an earlier version checks at its open, and its writes.
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM sqlite_master WHERE name IN"
                      " ('sessions', 'screenshots', 'idx_ss_time', 'idx_ss_list', 'screenshot_totals',"
                      " 'ss_totals_insert', 'ss_totals_delete', 'ss_totals_update')"),
            8);
  raw.exec("INSERT INTO screenshots (session_id, captured_at, jpeg_data) VALUES (1, 4000, x'04')");
  raw.exec("DELETE FROM screenshots WHERE id = 2");
  EXPECT_EQ(raw.column("SELECT shot_id FROM text_pending ORDER BY shot_id", 0),
            (std::vector<std::string>{"1", "4"}));
  EXPECT_EQ(raw.column("SELECT text FROM text_lines", 0), std::vector<std::string>{"Fenster"});
  EXPECT_EQ(raw.count("SELECT COUNT(*) FROM text_fts WHERE folded LIKE '%rechnung%'"), 0);
  raw.exec("INSERT INTO text_fts (text_fts) VALUES ('integrity-check')");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
  raw.exec("VACUUM");
  EXPECT_EQ(raw.text("PRAGMA integrity_check"), "ok");
}

}  // namespace
}  // namespace kestrune::db
