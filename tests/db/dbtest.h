// Test helpers shared by the db and export tests: a private temporary
// directory, a database opened in it, deterministic image bytes, a second raw
// SQLite connection for checks that go around the module, and running tools.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "common/timefmt.h"
#include "db/db.h"
#include "db/testbytes.h"
#include "support/temp_dir.h"
#include "eventlog/eventlog.h"

namespace kestrune::testing {

// The shared temporary directory with the shorthands these tests use.
class TempDir : public ::TempDir {
 public:
  std::string str() const { return path().string(); }
  std::string operator/(const std::string& name) const { return file(name); }
};

// A second connection to the file, for checks and for rows the module
// would never write.
class RawDb {
 public:
  explicit RawDb(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "open " << path << ": " << sqlite3_errmsg(db_);
    }
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void exec(const std::string& sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (msg != nullptr ? msg : "?");
    }
    sqlite3_free(msg);
  }
  // The first column of the first row as text ("" when there is none).
  std::string text(const std::string& sql) {
    sqlite3_stmt* st = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    } else if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return out;
  }
  int64_t num(const std::string& sql) { return std::stoll("0" + text(sql)); }
  // One column of every row as text.
  std::vector<std::string> column(const std::string& sql, int col) {
    sqlite3_stmt* st = nullptr;
    std::vector<std::string> out;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
    }
    while (st != nullptr && sqlite3_step(st) == SQLITE_ROW) {
      const auto* p = sqlite3_column_text(st, col);
      out.emplace_back(p != nullptr ? reinterpret_cast<const char*>(p) : "");
    }
    sqlite3_finalize(st);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Output and exit status of a shell command.
struct RunResult {
  int status = -1;
  std::string out;
};
inline RunResult run(const std::string& cmd) {
  RunResult r;
  FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

inline std::vector<std::string> logMessages() {
  std::vector<std::string> out;
  for (const auto& e : eventlog::Entries()) out.push_back(e.Msg);
  return out;
}

// Each test starts with a fresh database in a fresh directory and an empty log.
class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eventlog::ResetForTest();
    auto s = db::Open(dir_.str());
    ASSERT_TRUE(s) << s.error().text();
  }
  void TearDown() override {
    db::Close();
    eventlog::ResetForTest();
  }
  std::string dbPath() const { return dir_ / db::kFileName; }

  int64_t session(const std::string& name) {
    auto id = db::NewSession(name);
    EXPECT_TRUE(id) << id.error().text();
    return id.value_or(0);
  }
  void insert(int64_t sid, int64_t ms, const std::string& title, const std::string& proc,
              const std::vector<uint8_t>& jpeg = {1, 2, 3}) {
    auto s = db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(ms), .WindowTitle = title, .ProcessName = proc,
                         .Width = 640, .Height = 480, .Jpeg = jpeg});
    ASSERT_TRUE(s) << s.error().text();
  }

  TempDir dir_;
};

}  // namespace kestrune::testing
