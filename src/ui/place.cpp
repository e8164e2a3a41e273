/*
 * Keeps the main window's place and size in a small text file as four whole numbers "x y w h".
 * parsePlace and formatPlace convert between text and WindowPlace, LoadPlace and SavePlace add the
 * file reading and the atomic replacement, and atLeast raises only the size, never the position.
 */
#include "ui/place.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "common/file.h"

namespace kestrune::ui {

std::optional<WindowPlace> parsePlace(std::string_view text) {
  int v[4] = {};
  size_t at = 0;
  for (int& n : v) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), n);
    if (ec != std::errc{}) return std::nullopt;
    at = static_cast<size_t>(end - text.data());
  }
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
  // Trailing text or a non-positive size rejects the whole text: "10 20 800 600\n" gives {10, 20,
  // 800, 600}, while "10 20 0 600" and "10 20 800 600 x" give nothing.
  if (at != text.size() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return WindowPlace{v[0], v[1], v[2], v[3]};
}

std::string formatPlace(const WindowPlace& p) { return fmt::format("{} {} {} {}\n", p.x, p.y, p.w, p.h); }

WindowPlace atLeast(WindowPlace p, int minW, int minH) {
  p.w = std::max(p.w, minW);
  p.h = std::max(p.h, minH);
  return p;
}

std::optional<WindowPlace> LoadPlace(const std::string& path) {
  auto text = file::ReadAll(path, 256);
  if (!text) return std::nullopt;
  return parsePlace(*text);
}

Status SavePlace(const std::string& path, const WindowPlace& p) { return file::ReplaceAtomically(path, formatPlace(p)); }

}  // namespace kestrune::ui
