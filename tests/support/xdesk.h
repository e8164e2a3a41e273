// Helpers for tests that drive the virtual desktop with the X command-line
// tools (xdotool, ImageMagick's import and convert).
#pragma once

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kestrune::testing {

// Runs a shell command; its standard output, or nullopt when it failed.
inline std::optional<std::string> sh(const std::string& cmd) {
  std::string out;
  FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
  if (!p) return std::nullopt;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int st = pclose(p);
  if (st == -1 || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return std::nullopt;
  return out;
}

struct Box {
  int x = 0, y = 0, w = 0, h = 0;
};

// The tray host's window (trayer), once it holds at least one icon.
inline std::optional<Box> trayBox() {
  auto id = sh("xdotool search --onlyvisible --class trayer | head -n1");
  if (!id || id->empty()) return std::nullopt;
  auto geo = sh("xdotool getwindowgeometry --shell " + *id);
  if (!geo) return std::nullopt;
  Box b;
  std::istringstream in(*geo);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string k = line.substr(0, eq);
    int v = std::atoi(line.c_str() + eq + 1);
    if (k == "X") b.x = v;
    if (k == "Y") b.y = v;
    if (k == "WIDTH") b.w = v;
    if (k == "HEIGHT") b.h = v;
  }
  return b;
}

// Polls cond every 50 ms, up to the limit (generous: CI machines are busy);
// true once it held.
template <class F>
bool eventually(F cond, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return cond();
}

// The screen's pixels in the box as packed RGB, through a screenshot of the
// root window; also kept as a PNG at savePath when given.
inline std::vector<uint8_t> grabRgb(const Box& b, const std::string& savePath = "") {
  std::string crop = std::to_string(b.w) + "x" + std::to_string(b.h) + "+" + std::to_string(b.x) + "+" +
                     std::to_string(b.y);
  std::string cmd = "import -window root -crop " + crop + " +repage ";
  if (!savePath.empty()) {
    if (!sh(cmd + savePath)) return {};
    cmd = "convert " + savePath + " ";
  }
  auto raw = sh(cmd + "-depth 8 rgb:-");
  if (!raw) return {};
  return std::vector<uint8_t>(raw->begin(), raw->end());
}

// How many pixels lie within tol of the colour in every channel.
inline int countNear(const std::vector<uint8_t>& rgb, uint32_t colour, int tol = 40) {
  int r = int(colour >> 16), g = int((colour >> 8) & 0xff), bl = int(colour & 0xff), n = 0;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (std::abs(rgb[i] - r) <= tol && std::abs(rgb[i + 1] - g) <= tol && std::abs(rgb[i + 2] - bl) <= tol) ++n;
  }
  return n;
}

inline constexpr uint32_t kRed = 0xE5484D;
inline constexpr uint32_t kAmber = 0xF2B630;

}  // namespace kestrune::testing
