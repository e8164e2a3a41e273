// Statement texts that other files of the db module and the tests of their
// query plans share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct sqlite3;

namespace kestrune::db::detail {

// Every column the lists and the per-process count read, in the order the
// list and the time filter need: they are answered from this index alone and
// never touch the table's pages, which hold the start of each JPEG. The id
// after the time keeps the shots of one tick in the order they were stored.
inline constexpr const char* kListIndexName = "idx_ss_list";
inline constexpr const char* kListIndex =
    "CREATE INDEX IF NOT EXISTS idx_ss_list ON screenshots"
    "(captured_at, id, session_id, window_title, process_name, monitor_count, width, height)";

// Texts joined at compile time, so that both lists share their column list.
template <std::size_t N>
struct JoinedText {
  char chars[N]{};
  constexpr std::string_view view() const { return {chars, N - 1}; }
};
template <std::size_t... N>
constexpr auto join(const char (&... parts)[N]) {
  JoinedText<(N + ...) - sizeof...(N) + 1> out;
  std::size_t at = 0;
  for (std::string_view part : {std::string_view(parts, N - 1)...}) {
    for (const char c : part) out.chars[at++] = c;
  }
  return out;
}

// The columns of a list row, in the order the store's row reader takes them.
inline constexpr char kListSelect[] =
    "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count, s.width, s.height"
    " FROM screenshots s JOIN sessions ss ON s.session_id = ss.id";

inline constexpr auto kListQueryText = join(kListSelect, " ORDER BY s.captured_at ASC");
inline constexpr std::string_view kListQuery = kListQueryText.view();
// The end of the list from after a shot on: ?1 its capture time, ?2 its id.
inline constexpr auto kListAfterQueryText =
    join(kListSelect, " WHERE s.captured_at >= ?1 AND (s.captured_at > ?1 OR s.id > ?2)", " ORDER BY s.captured_at ASC");
inline constexpr std::string_view kListAfterQuery = kListAfterQueryText.view();

// The list newest first from before a shot on, for reading a search a page
// at a time: ?1 its capture time, ?2 its id (the largest values for the
// newest end). Shots of one time come in the reverse of the list's order.
inline constexpr auto kListPageQueryText = join(kListSelect, " WHERE s.captured_at <= ?1 AND (s.captured_at < ?1 OR s.id < ?2)",
                                                " ORDER BY s.captured_at DESC, s.id DESC");
inline constexpr std::string_view kListPageQuery = kListPageQueryText.view();

// The search: ?1 is the typed text in its search form (FoldForSearch). A
// shot matches by its title, its program or a line of its text; user input
// is only ever a bound value, never a pattern. kestrune_contains(text, ?1)
// folds the text and looks for ?1 in it. The lines that hold the text are
// found before the list is read (markTextHits): when they are few, the shots
// that show them are marked (kestrune_shot_hit); when they are many, as for
// the first letters typed, each shot's own lines are looked at until one of
// them is marked (kestrune_line_hit), which for such a text is the first or
// second line of most shots.
inline constexpr char kSearchWhere[] =
    " WHERE kestrune_contains(s.window_title, ?1) OR kestrune_contains(s.process_name, ?1)";
inline constexpr char kByShotHits[] = " OR kestrune_shot_hit(s.id)";
inline constexpr char kByLineHits[] =
    " OR EXISTS (SELECT 1 FROM shot_lines l WHERE l.shot_id = s.id AND kestrune_line_hit(l.line_id))";

inline constexpr auto kFilteredQueryText = join(kListSelect, kSearchWhere, kByShotHits, " ORDER BY s.captured_at ASC");
inline constexpr std::string_view kFilteredQuery = kFilteredQueryText.view();
inline constexpr auto kBroadFilteredQueryText =
    join(kListSelect, kSearchWhere, kByLineHits, " ORDER BY s.captured_at ASC");
inline constexpr std::string_view kBroadFilteredQuery = kBroadFilteredQueryText.view();

// The index query for a search text in its search form: every trigram of it
// (at most 16, spread over it) as a quoted term, all required. Empty when the
// text has fewer than three characters.
std::string FtsQuery(std::string_view folded);

// Registers kestrune_contains, kestrune_shot_hit and kestrune_line_hit on a
// connection; SQLite's result code.
int registerSearchFunctions(sqlite3* db);

// The shots after a bound in the order they were taken, for the per-process
// counts and the time until each shot's successor in its session.
inline constexpr std::string_view kProcessStatsQuery =
    "SELECT session_id, captured_at, process_name FROM screenshots WHERE captured_at > ?"
    " ORDER BY captured_at, id";

}  // namespace kestrune::db::detail
