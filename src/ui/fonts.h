// The window's fonts: Go Regular and Go Medium, embedded in the program, in
// the four sizes of the theme; characters they lack come from the system's
// fonts, added to the atlas between frames the first time a text needs them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/theme.h"

namespace kestrune::ui {

// Builds the atlas for a scale and points the theme's fonts at it. The
// caller recreates the font texture.
void BuildFonts(Theme& theme, float scale);
// Notes the characters of a text the atlas does not hold yet.
void NeedGlyphs(std::string_view text);
// True when NeedGlyphs found characters worth a rebuild.
bool FontsWanted();
// Forgets every added character and the system fonts' bytes (a closed
// window holds none; a new one starts with the base set).
void ResetFonts();

// A system font file that has a character: its path and face index.
struct FontFile {
  std::string path;
  int index = 0;
};
std::optional<FontFile> FallbackFont(char32_t cp);

}  // namespace kestrune::ui
