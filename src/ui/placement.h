// Where the main window opens: inside the work area of its monitor (the
// screen without task bars and panels), at the size it had last.
#pragma once

namespace kestrune::ui {

struct Placement {
  int x = 0, y = 0, w = 0, h = 0;  // the client area, in screen coordinates
};

// The window's frame around its client area (title bar, borders).
struct FrameEdges {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The client size w x h shrunk where window and frame would not fit into
// the work area, and centred in it (kept on the work area's left and top
// edges where it fills it).
Placement placeInWorkArea(int w, int h, const Placement& work, const FrameEdges& frame);

// The window's size in dp over this process's life: what it had when it
// last closed, else the default.
struct SizeDp {
  float w = 1200, h = 760;
};
SizeDp keptWindowSize();
void keepWindowSize(SizeDp size);

}  // namespace kestrune::ui
