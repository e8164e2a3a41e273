/*
 * Splits a box along one axis: row and column place children one after another using a shared
 * length computation, where rigid parts keep their size and flexed parts share the remainder by
 * weight; inset, centered, middle and split derive boxes directly.
 */
#include "ui/layout.h"

#include <algorithm>

namespace kestrune::ui {

namespace {

// Lengths along one axis: rigid parts first, flexed ones share the rest
// (never below zero).
std::vector<float> lengths(float total, std::initializer_list<Part> parts) {
  float rigidSum = 0, flexSum = 0;
  for (const Part& p : parts) {
    rigidSum += p.size;
    flexSum += p.flex;
  }
  const float rest = std::max(0.0f, total - rigidSum);
  std::vector<float> out;
  out.reserve(parts.size());
  // A part with positive flex ignores its size: total 100 with rigid(30), flexed(1), flexed(3)
  // leaves 70, giving 30, 17.5 and 52.5.
  for (const Part& p : parts) out.push_back(p.flex > 0 ? rest * p.flex / flexSum : p.size);
  return out;
}

}  // namespace

std::vector<Box> row(const Box& b, std::initializer_list<Part> parts) {
  std::vector<Box> out;
  float x = b.x;
  for (float w : lengths(b.w, parts)) {
    out.push_back({x, b.y, w, b.h});
    x += w;
  }
  return out;
}

std::vector<Box> column(const Box& b, std::initializer_list<Part> parts) {
  std::vector<Box> out;
  float y = b.y;
  for (float h : lengths(b.h, parts)) {
    out.push_back({b.x, y, b.w, h});
    y += h;
  }
  return out;
}

Box inset(const Box& b, float top, float right, float bottom, float left) {
  return {b.x + left, b.y + top, std::max(0.0f, b.w - left - right), std::max(0.0f, b.h - top - bottom)};
}

Box centered(const Box& b, float w, float h) { return {b.x + (b.w - w) / 2, b.y + (b.h - h) / 2, w, h}; }

Box middle(const Box& b, float h) { return {b.x, b.y + (b.h - h) / 2, b.w, h}; }

std::vector<Box> split(const Box& b, int n) {
  std::vector<Box> out;
  for (int i = 0; i < n; ++i) {
    // Each edge comes from its own fraction, so neighbouring boxes share edges without summed
    // rounding; n below one yields no boxes.
    const float x0 = b.x + b.w * static_cast<float>(i) / static_cast<float>(n);
    const float x1 = b.x + b.w * static_cast<float>(i + 1) / static_cast<float>(n);
    out.push_back({x0, b.y, x1 - x0, b.h});
  }
  return out;
}

}  // namespace kestrune::ui
