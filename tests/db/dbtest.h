// Test helpers shared by the db and export tests: a database opened in a
// private temporary directory and deterministic image bytes; with them the
// test-support library's raw connection and shell commands.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/timefmt.h"
#include "db/db.h"
#include "db/testbytes.h"
#include "eventlog/eventlog.h"
#include "support/raw_db.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace kestrune::testing {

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
