// Text on the white view area stays readable: at least 4.5:1 against white.
#include <gtest/gtest.h>

#include "ui/theme.h"
#include "ui/views/form_draw.h"

namespace kestrune::ui {
namespace {

TEST(Theme, ContrastRatio) {
  EXPECT_NEAR(contrastRatio(palette::text, palette::background), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(palette::background, palette::text), 21.0, 1e-9);
  EXPECT_NEAR(contrastRatio(palette::secondary, palette::background), 2.61, 0.01) << "the look table's grey";
  EXPECT_NEAR(contrastRatio(palette::status, palette::background), 2.06, 0.01);
}

TEST(Theme, TextOnWhiteIsReadable) {
  struct Case {
    const char* use;
    Color colour;
  } cases[] = {
      {"info line, \"Suche:\", statistics counts, log count, clean-up totals and progress", palette::secondaryOnWhite},
      {"playback speed, calendar title", palette::dimOnWhite},
      {"statistics names", palette::lightOnWhite},
      {"text", palette::text},
  };
  for (const Case& c : cases) EXPECT_GE(contrastRatio(c.colour, palette::background), 4.5) << c.use;
}

TEST(FormKeys, TabMovesAlongTheEditorsAndWraps) {
  const std::vector<std::string> order = {"##interval", "##quality", "##threshold"};
  struct Case {
    const char* from;
    bool backwards;
    const char* want;
  } cases[] = {{"##interval", false, "##quality"}, {"##threshold", false, "##interval"},
               {"##quality", true, "##interval"},  {"##interval", true, "##threshold"},
               {"##gone", false, "##interval"},    {"##gone", true, "##threshold"}};
  for (const Case& c : cases) EXPECT_EQ(nextTabStop(order, c.from, c.backwards), c.want) << c.from;
  EXPECT_EQ(nextTabStop({}, "##interval", false), "");
}

}  // namespace
}  // namespace kestrune::ui
