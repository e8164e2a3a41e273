// A scripted screen for tests and the headless demo: displays with fixed
// bounds, a frame per display that the script replaces at will, and grabs
// that fail on request.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace kestrune::platform::fake {

class FakeScreen : public Screen {
 public:
  // Displays side by side from x = 0, each with a frame of its size filled
  // with one grey level.
  explicit FakeScreen(std::vector<Rect> bounds = {});

  int NumDisplays() override;
  Rect DisplayBounds(int i) override;
  // Copies the frame of the display whose bounds equal r.
  Status Grab(const Rect& r, Frame& out) override;

  // Script. Safe to call while another thread grabs.
  void SetDisplays(std::vector<Rect> bounds);
  void SetFrame(int display, Frame f);
  // The next `times` grabs of the display fail (-1: until Recover).
  void Fail(int display, int times = -1, std::string message = "grab failed");
  void Recover(int display);
  int GrabCount(int display);

 private:
  std::mutex mu_;
  std::vector<Rect> bounds_;
  std::map<int, Frame> frames_;
  std::map<int, int> failing_;
  std::map<int, std::string> failText_;
  std::map<int, int> grabs_;
};

// A frame of the size with every pixel (r, g, b, 255).
Frame SolidFrame(int width, int height, uint8_t r, uint8_t g, uint8_t b);

}  // namespace kestrune::platform::fake
