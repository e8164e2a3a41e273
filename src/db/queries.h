// Statement texts that other files of the db module and the tests of their
// query plans share.
#pragma once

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

inline constexpr std::string_view kListQuery =
    "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count, s.width, s.height"
    " FROM screenshots s JOIN sessions ss ON s.session_id = ss.id"
    " ORDER BY s.captured_at ASC";

inline constexpr std::string_view kFilteredQuery =
    "SELECT s.id, ss.name, s.captured_at, s.window_title, s.process_name, s.monitor_count, s.width, s.height"
    " FROM screenshots s JOIN sessions ss ON s.session_id = ss.id"
    " WHERE s.window_title LIKE ? OR s.process_name LIKE ?"
    " ORDER BY s.captured_at ASC";

inline constexpr std::string_view kProcessStatsQuery =
    "SELECT process_name, COUNT(*) AS cnt FROM screenshots WHERE captured_at > ?"
    " GROUP BY process_name ORDER BY cnt DESC LIMIT 30";

}  // namespace kestrune::db::detail
