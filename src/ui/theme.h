// The look of the main window, made once per window and handed to every
// view: palette, text sizes, and lengths in dp scaled to the display.
#pragma once

#include <cstdint>

struct ImFont;

namespace kestrune::ui {

// #RRGGBBAA, non-premultiplied.
struct Color {
  uint8_t r, g, b, a;
};
constexpr Color rgba(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}
// The packed form the toolkit draws with.
uint32_t packed(Color c);
// Hover and focus: one eighth toward white on dark colours, toward black on
// light ones.
Color hovered(Color c);
// The contrast ratio of two opaque colours (WCAG 2: 1 to 21).
double contrastRatio(Color a, Color b);

namespace palette {
inline constexpr Color text = rgba(0x000000FF);
inline constexpr Color background = rgba(0xFFFFFFFF);
inline constexpr Color button = rgba(0x3F51B5FF);
inline constexpr Color buttonText = rgba(0xFFFFFFFF);
inline constexpr Color selection = rgba(0x3F51B560);
inline constexpr Color hint = rgba(0x000000BB);
inline constexpr Color sidebar = rgba(0x1C1C1EFF);
inline constexpr Color separator = rgba(0x2D2D2DFF);
inline constexpr Color activeEntry = rgba(0x2C2C38FF);
inline constexpr Color accent = rgba(0x64A0FFFF);
inline constexpr Color entryActive = rgba(0xE6E6F0FF);
inline constexpr Color entryInactive = rgba(0x8C8C9BFF);
inline constexpr Color version = rgba(0x6E6E7DFF);
inline constexpr Color status = rgba(0xB4B4BEFF);
inline constexpr Color recording = rgba(0x50C864FF);
inline constexpr Color paused = rgba(0xD2AA3CFF);
inline constexpr Color pauseButton = rgba(0x963C3CFF);
inline constexpr Color resumeButton = rgba(0x327846FF);
inline constexpr Color secondary = rgba(0xA0A0A0FF);
inline constexpr Color light = rgba(0xD2D2D2FF);
inline constexpr Color highlight = rgba(0x64BEFFFF);
inline constexpr Color error = rgba(0xDC5050FF);
inline constexpr Color weekday = rgba(0x787878FF);
inline constexpr Color overlay = {136, 136, 136, 68};
// The light greys of the look table (#D2D2D2, and #C8C8C8 for dim text) were
// made for dark surfaces; text drawn straight on the white view area takes
// these instead, or it could not be read.
inline constexpr Color lightOnWhite = rgba(0x46464EFF);
inline constexpr Color dimOnWhite = rgba(0x707070FF);
// The grey of secondary texts (#A0A0A0) and of the status text (#B4B4BE)
// read at 2.6:1 and 2.1:1 on white: on the white view area such texts (the
// info line, "Suche:", counts, progress) take this one, at least 4.5:1.
inline constexpr Color secondaryOnWhite = rgba(0x666670FF);
// Beyond the look table: single-line editors get a faint field, so they can
// be told apart from labels on the white view area.
inline constexpr Color editorBack = rgba(0xF0F0F3FF);
}  // namespace palette

enum class TextSize { Base, Small, Caption, Heading };

struct Theme {
  float scale = 1;  // pixels per dp (and per sp)
  ImFont* base = nullptr;     // 16 sp
  ImFont* small = nullptr;    // 14 sp
  ImFont* caption = nullptr;  // 12 sp
  ImFont* heading = nullptr;  // 20 sp, medium weight

  float dp(float v) const { return v * scale; }
  ImFont* font(TextSize s) const;
};

}  // namespace kestrune::ui
