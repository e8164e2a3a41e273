// A connection of the test's own to a recorder.db, with SQLite alone: for
// checks that go around the db module, rows the module would never write, and
// watching a file another process writes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kestrune::testing {

class RawDb {
 public:
  enum class Mode {
    // Read-write; a statement that fails is a test failure.
    Check,
    // Read-only, waiting up to five seconds for the writer's lock; a failure
    // (a file or table not made yet) reads as no rows.
    Watch,
  };

  explicit RawDb(const std::string& path, Mode mode = Mode::Check) : mode_(mode) {
    const int flags = mode == Mode::Check ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) failed("open " + path);
    if (mode == Mode::Watch) sqlite3_busy_timeout(db_, 5000);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      if (mode_ == Mode::Check) ADD_FAILURE() << sql << ": " << (msg != nullptr ? msg : "?");
    }
    sqlite3_free(msg);
  }
  // The rows of a query, each column as text ("" for NULL).
  std::vector<std::vector<std::string>> rows(const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* st = prepare(sql);
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        row.emplace_back(t != nullptr ? reinterpret_cast<const char*>(t) : "");
      }
      out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return out;
  }
  // The first column of the first row as text ("" when there is none).
  std::string text(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() || r[0].empty() ? "" : r[0][0];
  }
  int64_t num(const std::string& sql) { return std::stoll("0" + text(sql)); }
  // The first column of the first row as a number; -1 when there is none.
  int64_t count(const std::string& sql) {
    auto r = rows(sql);
    return r.empty() ? -1 : std::stoll(r[0][0]);
  }
  // One column of every row as text.
  std::vector<std::string> column(const std::string& sql, int col) {
    std::vector<std::string> out;
    for (auto& row : rows(sql)) out.push_back(size_t(col) < row.size() ? std::move(row[size_t(col)]) : "");
    return out;
  }
  // The first column of the first row as bytes.
  std::string blob(const std::string& sql) {
    std::string out;
    sqlite3_stmt* st = prepare(sql);
    if (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      out.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)), size_t(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    return out;
  }

 sqlite3* handle() const { return db_; }

 private:
  sqlite3_stmt* prepare(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) failed(sql);
    return st;
  }
  void failed(const std::string& what) {
    if (mode_ == Mode::Check) ADD_FAILURE() << what << ": " << sqlite3_errmsg(db_);
  }

  sqlite3* db_ = nullptr;
  Mode mode_;
};

}  // namespace kestrune::testing
