#include "ui/theme.h"

namespace kestrune::ui {

uint32_t packed(Color c) {
  // The toolkit's ABGR byte order.
  return uint32_t{c.a} << 24 | uint32_t{c.b} << 16 | uint32_t{c.g} << 8 | uint32_t{c.r};
}

Color hovered(Color c) {
  const double lum = 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
  auto mix = [dark = lum < 129](uint8_t v) {
    return static_cast<uint8_t>(dark ? (v * 224 + 32 * 255) / 256 : v * 224 / 256);
  };
  return {mix(c.r), mix(c.g), mix(c.b), c.a};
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
  return base;
}

}  // namespace kestrune::ui
