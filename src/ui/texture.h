// One GPU texture reused across images: re-specified only when the size
// changes, otherwise overwritten in place.
#pragma once

#include <cstdint>

#include "jpeg/decode.h"

namespace kestrune::ui {

class Texture {
 public:
  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  // Needs the window's GL context current.
  void upload(const jpeg::Image& img);
  void release();
  // The toolkit's handle of the texture (0 before the first upload).
  void* handle() const;
  int width() const { return w_; }
  int height() const { return h_; }

 private:
  unsigned int tex_ = 0;
  int w_ = 0, h_ = 0;
};

// Loads the few GL calls the window makes itself (through the toolkit's
// loader, so that OpenGL is loaded only when a window opens).
bool LoadGL();
void ClearWindow(int w, int h, float r, float g, float b);

}  // namespace kestrune::ui
