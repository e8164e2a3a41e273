// The sidebar's record control says why nothing is recorded.
#include <gtest/gtest.h>

#include "ui/record.h"

namespace kestrune::ui {
namespace {

TEST(RecordControl, SaysWhyNothingIsRecorded) {
  using state::HoldKind;
  struct Case {
    bool paused;
    state::Hold hold;
    const char* want;
  } cases[] = {
      {false, {}, "Aufnahme aktiv"},
      {true, {}, "Pausiert"},
      {true, {HoldKind::Idle, ""}, "Pausiert"},
      {false, {HoldKind::Idle, ""}, "Inaktiv"},
      {false, {HoldKind::Schedule, "Mo 08:00"}, "Zeitplan: Aufnahme ab Mo 08:00"},
      {false, {HoldKind::Schedule, "08:00"}, "Zeitplan: Aufnahme ab 08:00"},
      {false, {HoldKind::Schedule, ""}, "Zeitplan: keine Aufnahmezeit"},
  };
  for (const Case& c : cases) EXPECT_EQ(recordStatusText(c.paused, c.hold), c.want) << c.want;
}

}  // namespace
}  // namespace kestrune::ui
