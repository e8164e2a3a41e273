// The log panel without a window: newest first, the count, row texts and
// "Leeren" against the real event log.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "db/dbtest.h"
#include "support/tz_guard.h"
#include "ui/views/logs.h"

namespace kestrune::ui {
namespace {

class LogPanel : public ::testing::Test {
 protected:
  void SetUp() override { eventlog::ResetForTest(); }
  void TearDown() override { eventlog::ResetForTest(); }
};

TEST_F(LogPanel, NewestFirstWithCount) {
  logPanelState s;
  logRefresh(s);
  EXPECT_EQ(logCountText(s.rows.size()), "0 Eintraege");
  for (int i = 0; i < 1001; ++i) eventlog::Add("Ereignis {}", i);
  logRefresh(s);
  ASSERT_EQ(s.rows.size(), 1000u);
  EXPECT_EQ(logCountText(s.rows.size()), "1000 Eintraege");
  EXPECT_NE(logRow(s, 0).text.find("Ereignis 1000"), std::string::npos);
  EXPECT_NE(logRow(s, 999).text.find("Ereignis 1"), std::string::npos) << "the oldest is gone from the panel";
}

// Frame after frame the panel takes in only what is new, and lets go of what
// the log dropped, whether a little or a lot arrived in between.
TEST_F(LogPanel, FollowsTheLogFrameByFrame) {
  struct Step {
    int add;
    size_t rows;
    int newest, oldest;
  };
  const Step steps[] = {{3, 3, 2, 0}, {0, 3, 2, 0}, {1, 4, 3, 0}, {997, 1000, 1000, 1}, {5, 1000, 1005, 6},
                        {2500, 1000, 3505, 2506}};
  logPanelState s;
  int n = 0;
  for (const Step& st : steps) {
    for (int i = 0; i < st.add; ++i) eventlog::Add("Ereignis {}", n++);
    logRefresh(s);
    ASSERT_EQ(s.rows.size(), st.rows) << "after adding " << st.add;
    EXPECT_TRUE(logRow(s, 0).text.ends_with(fmt::format(" Ereignis {}", st.newest)));
    EXPECT_TRUE(logRow(s, st.rows - 1).text.ends_with(fmt::format(" Ereignis {}", st.oldest)));
    for (size_t i = 1; i < s.rows.size(); ++i) ASSERT_EQ(s.rows[i].seq, s.rows[i - 1].seq + 1);
  }
}
TEST_F(LogPanel, RowText) {
  TzGuard tz("Europe/Berlin");
  const eventlog::Entry e{LocalMidnight(2025, 3, 7) + std::chrono::hours(9) + std::chrono::minutes(5) +
                              std::chrono::seconds(3) + std::chrono::milliseconds(7),
                          "Gespeichert: a - b"};
  EXPECT_EQ(logRowText(e), "[09:05:03.007]  Gespeichert: a - b");
}

TEST_F(LogPanel, ClearEmptiesTheSameFrameAndKeepsTheFile) {
  testing::TempDir dir;
  eventlog::Init(dir.str());
  logPanelState s;
  eventlog::Add("eins");
  eventlog::Add("zwei");
  logRefresh(s);
  clearLog(s);
  EXPECT_EQ(s.rows.size(), 0u);
  eventlog::Add("drei");
  logRefresh(s);
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_TRUE(logRow(s, 0).text.ends_with("  drei"));
  const auto lines = testing::run("cat " + (dir / eventlog::kFileName)).out;
  EXPECT_NE(lines.find("eins"), std::string::npos);
  EXPECT_NE(lines.find("drei"), std::string::npos);
}

}  // namespace
}  // namespace kestrune::ui
