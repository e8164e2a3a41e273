// The process-wide connection and the lock that serialises it, shared by the
// store and retention files of the db module.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/error.h"
#include "db/sqlite.h"

namespace kestrune::db::detail {

// First come, first served: a bulk operation that gives the connection back
// between its batches lets every caller that waited meanwhile run first
// (a plain mutex would mostly hand it straight back to the bulk operation).
class TurnLock {
 public:
  uint64_t take() {
    std::unique_lock lk(mu_);
    const uint64_t mine = next_++;
    cv_.wait(lk, [&] { return serving_ == mine; });
    return mine;
  }
  void release() {
    {
      std::lock_guard lk(mu_);
      ++serving_;
    }
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  uint64_t next_ = 0;
  uint64_t serving_ = 0;
};

// Holds the caller's turn on the connection for as long as it lives.
class Turn {
 public:
  explicit Turn(TurnLock& lock) : lock_(&lock) { lock_->take(); }
  Turn(Turn&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
  Turn& operator=(Turn&&) = delete;
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  ~Turn() {
    if (lock_ != nullptr) lock_->release();
  }

 private:
  TurnLock* lock_;
};

struct Locked {
  Turn turn;
  sqlite::Connection& conn;
};

// Waits for the connection; fails when the database is not open.
Result<Locked> acquire();

// Held for the whole of a bulk deletion or a compaction, so that no rows are
// deleted while a compacted copy of the file is being made.
std::mutex& bulkMutex();

// The database file's path; empty while the database is closed.
std::string filePath();

// Replaces the open file by `compacted` (a copy made while the connection
// stayed in use): copies the sessions and screenshots stored since the copy
// into it, closes the connection, moves the copy over the file and opens it.
Status adoptCompacted(Locked locked, const std::string& compacted);

// Counts committed inserts or deletions for Changes and calls the change
// hook; call without the connection.
void noteInserted(uint64_t n);
void noteDeleted(uint64_t n);

// The statement that removes sessions left without screenshots.
Status deleteOrphanedSessions(sqlite::Connection& conn);

// Creates what is missing of the text tables (text.cpp); a file that has
// them all is not written to.
Status initTextSchema(sqlite::Connection& conn);
// Marks the lines of recognised text that contain `folded` (the search
// form of a search text; fts: its index query, empty under three
// characters) for kestrune_line_hit, and when their shots are few those for
// kestrune_shot_hit. True when not all shots are marked: the list then asks
// each shot (kBroadFilteredQuery), else the marked shots (kFilteredQuery).
// The marks stay for the next call with the same text until
// noteDataChanged. The first page of a search marks only what is quick:
// lines not known are read as shotShowsText meets them; the next pages mark
// the shots a share at a time.
// The first page stops looking at index candidates at the deadline.
enum class Marking { FirstPage, NextPage, AtOnce };
Result<bool> markTextHits(sqlite::Connection& conn, std::string_view folded, std::string_view fts,
                          Marking marking = Marking::AtOnce,
                          std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
// Ends what markTextHits keeps for the next page of the same search: called
// whenever shots or text are stored or deleted, or another file is opened.
void noteDataChanged();
// Whether a title or program name holds `folded` in its search form.
bool textContains(std::string_view text, std::string_view folded);
// Whether the shot shows a line with the text that markTextHits was last
// called for; `broad` is what it returned.
Result<bool> shotShowsText(sqlite::Connection& conn, int64_t shotId, std::string_view folded, bool broad);
// The bytes the text tables hold, as their running total keeps them.
Result<int64_t> textBytes(sqlite::Connection& conn);

// Writes the write-ahead log into the file and empties it on disk.
Status truncateLog(sqlite::Connection& conn);

}  // namespace kestrune::db::detail
