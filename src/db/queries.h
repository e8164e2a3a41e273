// Statement texts that other files of the db module and the tests of their
// query plans share.
#pragma once

#include <cstddef>
#include <string_view>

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

inline constexpr auto kFilteredQueryText =
    join(kListSelect, " WHERE s.window_title LIKE ? OR s.process_name LIKE ?", " ORDER BY s.captured_at ASC");
inline constexpr std::string_view kFilteredQuery = kFilteredQueryText.view();

// The shots after a bound in the order they were taken, for the per-process
// counts and the time until each shot's successor in its session.
inline constexpr std::string_view kProcessStatsQuery =
    "SELECT session_id, captured_at, process_name FROM screenshots WHERE captured_at > ?"
    " ORDER BY captured_at, id";

}  // namespace kestrune::db::detail
