// Helpers for tests that drive the virtual desktop with the X command-line
// tools (xdotool, ImageMagick's import and convert).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/poll.h"
#include "support/shell.h"

namespace kestrune::testing {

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

// The tray menu's entries that take a click, top to bottom (the keyboard
// passes over the disabled status line and the separators); the pause entry
// reads "Fortsetzen" while recording is paused.
inline constexpr std::array<std::array<std::string_view, 2>, 7> kTrayEntries = {{
    {"Einstellungen...", ""},
    {"Logs...", ""},
    {"Galerie...", ""},
    {"Statistiken...", ""},
    {"Pausieren", "Fortsetzen"},
    {"ZIP exportieren", ""},
    {"Beenden", ""},
}};

// Opens the tray menu with a click on the icon, keeps a picture of the top
// left of the screen at savePath when given, and picks the entry with the
// title; an empty title just opens and looks. False for a title the menu
// does not have.
inline bool pickTrayEntry(const Box& icon, std::string_view title, const std::string& savePath = "") {
  size_t downs = 0;
  if (!title.empty()) {
    while (downs < kTrayEntries.size() && kTrayEntries[downs][0] != title && kTrayEntries[downs][1] != title) ++downs;
    if (downs == kTrayEntries.size()) return false;
    ++downs;
  }
  sh("xdotool mousemove " + std::to_string(icon.x + icon.w / 2) + " " + std::to_string(icon.y + icon.h / 2) +
     " click 1");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  if (!savePath.empty()) grabRgb({0, 0, 400, 420}, savePath);
  std::string keys;
  for (size_t i = 0; i < downs; ++i) keys += " Down";
  sh("xdotool key" + keys + " Return");
  return true;
}

inline constexpr uint32_t kRed = 0xE5484D;
inline constexpr uint32_t kAmber = 0xF2B630;

}  // namespace kestrune::testing
