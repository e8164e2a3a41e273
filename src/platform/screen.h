// Displays, their bounds and the grab of a desktop rectangle.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/error.h"

namespace kestrune::platform {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The order of a pixel's four bytes. The fourth byte is alpha only in frames
// from Grab; the capture code never reads it.
enum class PixelOrder : uint8_t { RGBA, BGRA };

// An image, 4 bytes a pixel. Its own pixels lie in `rgba`, rows packed
// (stride = width * 4), opaque RGBA unless `order` says otherwise. A frame
// from GrabShared may instead borrow the screen's buffer (`shared`, with
// rows `sharedStride` bytes apart); `rgba` is then empty.
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  PixelOrder order = PixelOrder::RGBA;
  const uint8_t* shared = nullptr;
  size_t sharedStride = 0;

  const uint8_t* pixels() const { return shared != nullptr ? shared : rgba.data(); }
  size_t stride() const { return shared != nullptr ? sharedStride : static_cast<size_t>(width) * 4; }
  // A size above zero and pixels that cover it.
  bool complete() const {
    if (width <= 0 || height <= 0) return false;
    const size_t row = static_cast<size_t>(width) * 4;
    if (shared != nullptr) return sharedStride >= row;
    return rgba.size() >= row * static_cast<size_t>(height);
  }
};

class Screen {
 public:
  virtual ~Screen() = default;
  // Active displays, in the operating system's enumeration order.
  virtual int NumDisplays() = 0;
  // Bounds of display i in desktop coordinates, asked afresh on every call.
  virtual Rect DisplayBounds(int i) = 0;
  // Grabs the rectangle into out (its buffer is reused), alpha forced to 255.
  virtual Status Grab(const Rect& r, Frame& out) = 0;
  // Grabs the rectangle without converting it: out may borrow a buffer the
  // screen keeps for that position, in the screen's own pixel order, valid
  // until the next grab at the same position or the next BeginTick, whatever
  // happens to the displays meanwhile. By default a copy from Grab.
  virtual Status GrabShared(const Rect& r, Frame& out) { return Grab(r, out); }
  // A new tick: the frames borrowed before are no longer used, so buffers of
  // places not grabbed since the last call (a changed layout) may go.
  virtual void BeginTick() {}
};

// Entry i of a display list; an empty rectangle for a number out of range.
// The backends' and the fake's DisplayBounds.
inline Rect displayAt(const std::vector<Rect>& all, int i) {
  if (i < 0 || i >= static_cast<int>(all.size())) return {};
  return all[static_cast<size_t>(i)];
}

// The backend of this build (X11 or Win32). Fails when no display is reachable.
Result<std::unique_ptr<Screen>> NewScreen();

}  // namespace kestrune::platform
