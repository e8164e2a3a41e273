/*
 * Centres the client area inside the monitor's work area, and keeps the last window size in dp
 * behind a mutex.
 */
#include "ui/placement.h"

#include <algorithm>
#include <mutex>

namespace kestrune::ui {

Placement placeInWorkArea(int w, int h, const Placement& work, const FrameEdges& frame) {
  // At least 1, so std::clamp always gets lo <= hi even when the frame is wider than the work
  // area.
  const int roomW = std::max(1, work.w - frame.left - frame.right);
  const int roomH = std::max(1, work.h - frame.top - frame.bottom);
  Placement p;
  p.w = std::clamp(w, 1, roomW);
  p.h = std::clamp(h, 1, roomH);
  p.x = work.x + frame.left + (roomW - p.w) / 2;
  p.y = work.y + frame.top + (roomH - p.h) / 2;
  return p;
}

namespace {
std::mutex sizeMu;
SizeDp kept;
}  // namespace

SizeDp keptWindowSize() {
  std::lock_guard lk(sizeMu);
  return kept;
}

void keepWindowSize(SizeDp size) {
  // Non-positive sizes are ignored and the last kept size stays.
  if (size.w <= 0 || size.h <= 0) return;
  std::lock_guard lk(sizeMu);
  kept = size;
}

}  // namespace kestrune::ui
