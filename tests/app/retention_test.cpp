#include "app/retention.h"

#include <gtest/gtest.h>

#include "db/db.h"
#include "eventlog/eventlog.h"
#include "state/state.h"
#include "support/temp_dir.h"

namespace kestrune::app {
namespace {

// A pass that failed is tried again within the hour, not a day later; a
// pass that worked, or retention off, waits the day.
TEST(RetentionTask, AFailedPassIsRetriedWithinTheHour) {
  TempDir dir;
  struct Case {
    const char* name;
    int64_t days;
    bool dbOpen;
    std::chrono::seconds wait;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"pass works", 7, true, kRetentionPeriod, {}},
      {"database unusable", 7, false, kRetentionRetry, {"Retention-Cleanup: database is closed"}},
      {"retention off", 0, false, kRetentionPeriod, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eventlog::ResetForTest();
    state::ResetForTest();
    config::Config cfg = config::Default();
    cfg.RetentionDays = c.days;
    state::SetConfig(cfg);
    if (c.dbOpen) {
      ASSERT_TRUE(db::Open(dir.path().string()));
    }
    EXPECT_EQ(RetentionPass(), c.wait);
    db::Close();
    std::vector<std::string> log;
    for (const auto& e : eventlog::Entries()) log.push_back(e.Msg);
    EXPECT_EQ(log, c.log);
  }
  EXPECT_LE(kRetentionRetry, std::chrono::hours(1));
  eventlog::ResetForTest();
  state::ResetForTest();
}

}  // namespace
}  // namespace kestrune::app
