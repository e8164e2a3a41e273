// The window's font atlas without a GPU: the embedded faces, characters
// they lack taken from the system's fonts, and the atlas kept bounded.
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>

#include "common/text.h"
#include "ui/fonts.h"

namespace kestrune::ui {
namespace {

// Each test starts from a new ImGui context and builds the fonts at scale 1 before it runs, so
// that `theme_` and the atlas that `ImGui::GetIO()` returns are already filled. `TearDown`
// destroys that context again.
class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ResetFonts();
    BuildFonts(theme_, 1);
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // This returns true only when every code point has a glyph of its own. `FindGlyphNoFallback`
  // yields null instead of the font's fallback glyph, so a substituted box counts as missing. An
  // empty view gives true.
  bool hasAll(ImFont* font, std::u32string_view cps) {
    for (char32_t c : cps) {
      if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
    }
    return true;
  }
  Theme theme_;
};

TEST_F(Fonts, TheEmbeddedFacesCoverEuropeanScripts) {
  for (std::string_view title : {"Übersicht – Bücher", "Привет, мир", "Καλημέρα", "Žluťoučký kůň"}) {
    NeedGlyphs(title);
    EXPECT_FALSE(FontsWanted()) << title << " needs no rebuild";
  }
  EXPECT_TRUE(hasAll(theme_.base, U"ÜüПриветΚαλημέραŽťů–"));
  EXPECT_TRUE(hasAll(theme_.heading, U"ÜПΚ"));
  // At scale 1 the four sizes are 16, 14, 12 and 20. Scale 2 below doubles the base size to 32.
  EXPECT_NEAR(theme_.base->FontSize, 16, 0.01);
  EXPECT_NEAR(theme_.small->FontSize, 14, 0.01);
  EXPECT_NEAR(theme_.caption->FontSize, 12, 0.01);
  EXPECT_NEAR(theme_.heading->FontSize, 20, 0.01);
}

TEST_F(Fonts, CharactersTheyLackComeFromASystemFont) {
  const std::u32string cjk = U"会议记录";
  auto file = FallbackFont(cjk[0]);
  // Without such a font the merge cannot be checked, so the test is skipped rather than failed.
  if (!file) GTEST_SKIP() << "no system font with CJK characters (scripts/deps installs one)";
  EXPECT_TRUE(std::filesystem::exists(file->path)) << file->path;

  NeedGlyphs("会议记录 - Notizen");
  ASSERT_TRUE(FontsWanted());
  BuildFonts(theme_, 1);
  EXPECT_FALSE(FontsWanted());
  for (ImFont* f : {theme_.base, theme_.small, theme_.caption, theme_.heading}) {
    EXPECT_TRUE(hasAll(f, cjk)) << "every size merges the fallback";
  }
  EXPECT_TRUE(hasAll(theme_.base, U"ÜП")) << "the base set stays";
  NeedGlyphs("记录");
  EXPECT_FALSE(FontsWanted()) << "known characters do not rebuild again";

  // A new scale rebuilds with the characters gathered so far.
  BuildFonts(theme_, 2);
  EXPECT_NEAR(theme_.base->FontSize, 32, 0.01);
  EXPECT_TRUE(hasAll(theme_.base, cjk));
}

TEST_F(Fonts, TheAtlasStaysBounded) {
  std::string many;
  // This asks for 3000 consecutive code points from U+4E00 at once.
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) AppendUtf8(many, c);
  NeedGlyphs(many);
  BuildFonts(theme_, 1);
  int extra = 0;
  // The glyphs that made it into the atlas are counted only among those 3000 code points.
  for (char32_t c = 0x4E00; c < 0x4E00 + 3000; ++c) {
    if (theme_.base->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr) ++extra;
  }
  EXPECT_LE(extra, 1024);
  const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  EXPECT_LE(atlas->TexWidth * atlas->TexHeight, 4096 * 4096);
}

}  // namespace
}  // namespace kestrune::ui
