// Where the main window was: kept in a small file beside the configuration,
// so that the next opening shows it at the same place and size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace kestrune::ui {

inline constexpr const char* kPlaceFile = "window.txt";
// The smallest window (in dp) at which no controls overlap.
inline constexpr float kMinWindowWidthDp = 900;
inline constexpr float kMinWindowHeightDp = 600;

struct WindowPlace {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const WindowPlace&) const = default;
};

// "x y w h"; nothing for a text that is not four whole numbers with a
// positive size.
std::optional<WindowPlace> parsePlace(std::string_view text);
std::string formatPlace(const WindowPlace& p);
// Never smaller than the minimum (in pixels).
WindowPlace atLeast(WindowPlace p, int minW, int minH);

std::optional<WindowPlace> LoadPlace(const std::string& path);
Status SavePlace(const std::string& path, const WindowPlace& p);

}  // namespace kestrune::ui
