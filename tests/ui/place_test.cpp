// The main window's place and size, kept for the next opening.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/place.h"

namespace kestrune::ui {
namespace {

TEST(WindowPlace, ReadWriteAndMinimum) {
  struct Case {
    const char* text;
    std::optional<WindowPlace> want;
  } cases[] = {
      {"10 20 1200 760\n", WindowPlace{10, 20, 1200, 760}},
      {"-1920 0 800 600", WindowPlace{-1920, 0, 800, 600}},
      {"10 20 0 760", std::nullopt},
      {"10 20 1200", std::nullopt},
      {"10 20 1200 760 5", std::nullopt},
      {"a b c d", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePlace(c.text), c.want) << c.text;
  EXPECT_EQ(parsePlace(formatPlace({-5, 7, 1000, 700})), (WindowPlace{-5, 7, 1000, 700}));
  EXPECT_EQ(atLeast({1, 2, 420, 300}, 900, 600), (WindowPlace{1, 2, 900, 600}));
  EXPECT_EQ(atLeast({1, 2, 1400, 900}, 900, 600), (WindowPlace{1, 2, 1400, 900}));

  testing::TempDir dir;
  const std::string path = dir.file("window.txt");
  EXPECT_EQ(LoadPlace(path), std::nullopt) << "no file yet";
  ASSERT_TRUE(SavePlace(path, {30, 40, 1000, 700}));
  EXPECT_EQ(LoadPlace(path), (WindowPlace{30, 40, 1000, 700}));
}

}  // namespace
}  // namespace kestrune::ui
