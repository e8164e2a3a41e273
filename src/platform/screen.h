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

// An opaque RGBA image, 4 bytes a pixel, rows packed (stride = width * 4).
struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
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
};

// The backend of this build (X11 or Win32). Fails when no display is reachable.
Result<std::unique_ptr<Screen>> NewScreen();

}  // namespace kestrune::platform
