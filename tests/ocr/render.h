// Text drawn by a real renderer (ImageMagick with a Debian font) as a grey
// image, the way a screen at 96 dpi shows it.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "ocr/regions.h"
#include "support/shell.h"

namespace kestrune::testing {

inline constexpr const char* kGoFont = "/usr/share/fonts/fonts-go/Go-Regular.ttf";
inline constexpr const char* kDejaVuFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Look {
  const char* fg = "black";
  const char* bg = "white";
  double points = 10;
  const char* font = kGoFont;
  int border = 16;
};

// Lines separated by '\n'; an empty image when the renderer failed.
inline ocr::Gray Render(const std::string& text, const Look& look = {}) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  const std::string cmd = "convert -background '" + std::string(look.bg) + "' -fill '" + look.fg + "' -font " +
                          look.font + " -density 96 -pointsize " + std::to_string(look.points) + " label:" + quoted +
                          " -bordercolor '" + look.bg + "' -border " + std::to_string(look.border) +
                          " -colorspace gray -depth 8 pgm:-";
  auto out = sh(cmd);
  ocr::Gray g;
  if (!out) return g;
  std::istringstream in(*out);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  in.get();
  if (magic != "P5" || maxval != 255 || g.width <= 0 || g.height <= 0) return {};
  g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  if (!in) return {};
  return g;
}

// Pastes src into dst at (x, y), clipped.
inline void Paste(ocr::Gray& dst, const ocr::Gray& src, int x, int y) {
  for (int sy = 0; sy < src.height && y + sy < dst.height; ++sy)
    for (int sx = 0; sx < src.width && x + sx < dst.width; ++sx)
      dst.pixels[static_cast<size_t>(y + sy) * static_cast<size_t>(dst.width) + static_cast<size_t>(x + sx)] =
          src.at(sx, sy);
}

inline ocr::Gray Blank(int w, int h, uint8_t v) {
  return {w, h, std::vector<uint8_t>(static_cast<size_t>(w) * static_cast<size_t>(h), v)};
}

}  // namespace kestrune::testing
