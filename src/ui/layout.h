// Rows and columns with rigid and flexed children: a box is split before
// anything is drawn into it, so a view's code reads as its layout does.
#pragma once

#include <initializer_list>
#include <vector>

namespace kestrune::ui {

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
  float right() const { return x + w; }
  float bottom() const { return y + h; }
  bool contains(float px, float py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// A child of a row or column: a rigid length, or a share of what the rigid
// children leave.
struct Part {
  float size = 0;
  float flex = 0;
};
inline Part rigid(float size) { return {size, 0}; }
inline Part flexed(float weight = 1) { return {0, weight}; }

// Left to right, each child as high as the box.
std::vector<Box> row(const Box& b, std::initializer_list<Part> parts);
// Top to bottom, each child as wide as the box.
std::vector<Box> column(const Box& b, std::initializer_list<Part> parts);

Box inset(const Box& b, float top, float right, float bottom, float left);
inline Box inset(const Box& b, float all) { return inset(b, all, all, all, all); }
// A w x h box centred in b (either side may stick out).
Box centered(const Box& b, float w, float h);
// A box of height h, vertically centred, as wide as b.
Box middle(const Box& b, float h);
// Equal columns.
std::vector<Box> split(const Box& b, int n);

}  // namespace kestrune::ui
