/*
 * Colour helpers for the theme. They convert colours to the toolkit's packed form, derive hover
 * shades, compute the WCAG contrast ratio, and pick the font for a text size.
 */
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace kestrune::ui {

uint32_t packed(Color c) {
  // The toolkit's ABGR byte order.
  return uint32_t{c.a} << 24 | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | uint32_t{c.r};
}

Color hovered(Color c) {
  const double lum = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  // Example: on a dark colour, v = 0 becomes (0 + 8160) / 256 = 31; on a light colour, v = 255
  // becomes 255 * 224 / 256 = 223.
  auto mix = [dark = lum < 129](uint8_t v) {
    return static_cast<uint8_t>(dark ? (v * 224 + 32 * 255) / 256 : v * 224 / 256);
  };
  return {mix(c.r), mix(c.g), mix(c.b), c.a};
}

namespace {
double channel(uint8_t v) {
  const double c = v / 255.0;
  // Turns an sRGB channel into linear light, as WCAG luminance needs.
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double luminance(Color c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b); }
}  // namespace

double contrastRatio(Color a, Color b) {
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top; black on white gives (1 + 0.05) / (0 + 0.05) = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

ImFont* Theme::font(TextSize s) const {
  switch (s) {
    case TextSize::Base:
      return base;
    case TextSize::Small:
      return small;
    case TextSize::Caption:
      return caption;
    case TextSize::Heading:
      return heading;
  }
  // Reached only for a value outside the enum.
  return base;
}

}  // namespace kestrune::ui
