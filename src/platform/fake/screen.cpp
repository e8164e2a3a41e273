/*
 * FakeScreen keeps, under one mutex, the display bounds plus per-display frames, failure scripts,
 * failure texts and grab counts in maps keyed by display index. SetDisplays replaces the bounds
 * and gives any display whose stored frame differs in size a mid-grey frame. Grab finds the
 * display whose bounds equal the requested rectangle, counts the grab, and then either fails as
 * scripted by Fail or copies that display's frame. Recover clears a display's failure script.
 */
#include "platform/fake/screen.h"

#include <fmt/format.h>

namespace kestrune::platform::fake {

Frame SolidFrame(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
  Frame f;
  f.width = width;
  f.height = height;
  f.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < f.rgba.size(); i += 4) {
    f.rgba[i] = r;
    f.rgba[i + 1] = g;
    f.rgba[i + 2] = b;
    f.rgba[i + 3] = 255;
  }
  return f;
}

FakeScreen::FakeScreen(std::vector<Rect> bounds) { SetDisplays(std::move(bounds)); }

void FakeScreen::SetDisplays(std::vector<Rect> bounds) {
  std::lock_guard lk(mu_);
  bounds_ = std::move(bounds);
  for (int i = 0; i < static_cast<int>(bounds_.size()); ++i) {
    const Rect& b = bounds_[i];
    Frame& f = frames_[i];
    // A frame given through SetFrame survives a new layout if its size still equals the display's
    // bounds.
    if (f.width != b.width || f.height != b.height) f = SolidFrame(b.width, b.height, 128, 128, 128);
  }
}

int FakeScreen::NumDisplays() {
  std::lock_guard lk(mu_);
  return static_cast<int>(bounds_.size());
}

Rect FakeScreen::DisplayBounds(int i) {
  std::lock_guard lk(mu_);
  return displayAt(bounds_, i);
}

Status FakeScreen::Grab(const Rect& r, Frame& out) {
  std::lock_guard lk(mu_);
  int display = -1;
  for (int i = 0; i < static_cast<int>(bounds_.size()); ++i)
    if (bounds_[i] == r && r.width > 0 && r.height > 0) display = i;
  if (display < 0) return fail(fmt::format("kein Monitor bei {}x{}+{}+{}", r.width, r.height, r.x, r.y));
  // Counted before the failure check, so scripted failures also show in GrabCount.
  ++grabs_[display];
  if (auto it = failing_.find(display); it != failing_.end() && it->second != 0) {
    // A negative count never decrements, so -1 fails until Recover; a positive one counts down to
    // 0, after which the entry stays but no longer fails.
    if (it->second > 0) --it->second;
    return fail(failText_[display]);
  }
  const Frame& src = frames_[display];
  out.width = src.width;
  out.height = src.height;
  out.rgba.assign(src.rgba.begin(), src.rgba.end());
  return {};
}

void FakeScreen::SetFrame(int display, Frame f) {
  std::lock_guard lk(mu_);
  frames_[display] = std::move(f);
}

void FakeScreen::Fail(int display, int times, std::string message) {
  std::lock_guard lk(mu_);
  failing_[display] = times;
  failText_[display] = std::move(message);
}

void FakeScreen::Recover(int display) {
  std::lock_guard lk(mu_);
  failing_.erase(display);
}

int FakeScreen::GrabCount(int display) {
  std::lock_guard lk(mu_);
  return grabs_[display];
}

}  // namespace kestrune::platform::fake
