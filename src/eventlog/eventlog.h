// The program's one log: the newest 1000 entries in memory, every entry
// appended as one line to session-recorder.log in the output directory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/timefmt.h"

namespace kestrune::eventlog {

struct Entry {
  TimePoint Time;
  std::string Msg;
};

inline constexpr size_t kMaxEntries = 1000;
inline constexpr const char* kFileName = "session-recorder.log";
// At this size the file becomes session-recorder.log.1 (replacing an older
// one) and a new file starts, so weeks of "keine Aenderung" stay bounded.
inline constexpr int64_t kRotateBytes = int64_t{10} << 20;
inline constexpr const char* kRotatedSuffix = ".1";

// Opens the log file in the output directory for appending (created 0600).
// Silent on failure: the log then stays in memory only.
void Init(const std::string& outputDir);

// Records a message formatted with {fmt}: Add("Gespeichert: {} - {}", a, b).
void AddText(std::string msg);
template <class... Args>
void Add(fmt::format_string<Args...> format, Args&&... args) {
  AddText(fmt::format(format, std::forward<Args>(args)...));
}

// A copy of the list, oldest first.
std::vector<Entry> Entries();

// Entries are numbered in the order added, from 0. A reader that keeps
// `next` takes only what came since; `first` is the oldest still kept.
struct Tail {
  std::vector<Entry> added;  // oldest first, numbered from max(from, first)
  uint64_t first = 0;
  uint64_t next = 0;
};
Tail EntriesFrom(uint64_t from);
// Empties the list; the file keeps every line.
void Clear();

// "[YYYY-MM-DD HH:MM:SS.mmm] msg\n"
std::string FormatLine(const Entry& e);

// Tests only: empty list, file closed, the rotation size back to kRotateBytes.
void ResetForTest();
void SetRotateBytesForTest(int64_t bytes);

}  // namespace kestrune::eventlog
