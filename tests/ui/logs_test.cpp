// The log panel without a window: newest first, the count, row texts and
// "Leeren" against the real event log.
#include <gtest/gtest.h>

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
  EXPECT_EQ(logCountText(logSnapshot(s).size()), "0 Eintraege");
  for (int i = 0; i < 1001; ++i) eventlog::Add("Ereignis {}", i);
  const auto snap = logSnapshot(s);
  ASSERT_EQ(snap.size(), 1000u);
  EXPECT_EQ(logCountText(snap.size()), "1000 Eintraege");
  EXPECT_EQ(logRow(snap, 0).Msg, "Ereignis 1000");
  EXPECT_EQ(logRow(snap, 999).Msg, "Ereignis 1") << "the oldest is gone from the panel";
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
  s.clearBtn.press();
  EXPECT_EQ(logSnapshot(s).size(), 0u);
  eventlog::Add("drei");
  const auto snap = logSnapshot(s);
  ASSERT_EQ(snap.size(), 1u);
  EXPECT_EQ(logRow(snap, 0).Msg, "drei");
  const auto lines = testing::run("cat " + (dir / eventlog::kFileName)).out;
  EXPECT_NE(lines.find("eins"), std::string::npos);
  EXPECT_NE(lines.find("drei"), std::string::npos);
}

}  // namespace
}  // namespace kestrune::ui
