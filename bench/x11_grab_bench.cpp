// Grab of a 1920x1080 monitor on the X display: XShmGetImage plus the
// conversion to RGBA, and the XGetImage fallback, each as a ratio to a plain
// memcpy of the same 8 MB (the physical reference).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/screen.h"
#include "platform/x11/xlib.h"

namespace kp = kestrune::platform;
using Clock = std::chrono::steady_clock;

// Median of the runs, in milliseconds.
double medianMs(int runs, const std::function<void()>& f) {
  f();  // warm-up: first-touch of buffers, shared image set-up
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

int main() {
  if (!std::getenv("DISPLAY")) {
    std::printf("x11_grab_bench: DISPLAY is not set; skipped\n");
    return 0;
  }
  const kp::Rect monitor{0, 0, 1920, 1080};
  const size_t bytes = static_cast<size_t>(monitor.width) * monitor.height * 4;
  std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
  const double copy = medianMs(50, [&] {
    std::memcpy(dst.data(), src.data(), bytes);
    asm volatile("" : : "r"(dst.data()) : "memory");
  });
  std::printf("memcpy of %zu bytes:            %7.2f ms\n", bytes, copy);

  for (const bool shm : {true, false}) {
    auto screen = kp::x11::newScreen(shm);
    if (!screen) {
      std::printf("%s\n", screen.error().text().c_str());
      return 1;
    }
    kp::Frame f;
    bool ok = true;
    const double grab = medianMs(30, [&] { ok = ok && (*screen)->Grab(monitor, f).has_value(); });
    if (!ok) {
      std::printf("grab failed\n");
      return 1;
    }
    std::printf("%-32s %7.2f ms   RATIO %.1fx memcpy\n",
                shm ? "XShmGetImage + RGBA 1920x1080:" : "XGetImage + RGBA 1920x1080:", grab, grab / copy);
  }
  return 0;
}
