// A desktop-like 1920x1080 frame for the capture benchmarks: a gradient
// wallpaper, a few flat windows with title bars, and lines of "text".
#pragma once

#include <cstdint>
#include <random>

#include "platform/fake/screen.h"

inline kestrune::platform::Frame desktopFrame(int width, int height, uint32_t variant) {
  using kestrune::platform::fake::SolidFrame;
  kestrune::platform::Frame f = SolidFrame(width, height, 0, 0, 0);
  auto px = [&](int x, int y) { return f.rgba.data() + (static_cast<size_t>(y) * width + x) * 4; };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = px(x, y);
      p[0] = static_cast<uint8_t>(20 + x * 60 / width);
      p[1] = static_cast<uint8_t>(60 + y * 90 / height);
      p[2] = static_cast<uint8_t>(120 + (x + y) * 100 / (width + height));
    }
  std::mt19937 rng(variant);
  for (int w = 0; w < 5; ++w) {
    int x0 = static_cast<int>(rng() % (width / 2)), y0 = static_cast<int>(rng() % (height / 2));
    int x1 = x0 + width / 3, y1 = y0 + height / 3;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        uint8_t* p = px(x, y);
        bool title = y < y0 + 30;
        bool text = !title && (y - y0) % 18 < 12 && (x - x0) % 9 < 6 && (rng() % 3) != 0;
        uint8_t v = title ? 70 : text ? 30 : 250;
        p[0] = v, p[1] = v, p[2] = title ? 140 : v;
      }
  }
  return f;
}
