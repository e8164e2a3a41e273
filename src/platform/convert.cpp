#include "platform/convert.h"

#include <fmt/format.h>

#include "common/text.h"

namespace kestrune::platform {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool isSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string utf16ToUtf8(std::u16string_view s) {
  if (const size_t nul = s.find(u'\0'); nul != std::u16string_view::npos) s = s.substr(0, nul);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t u = s[i];
    if (isHigh(u) && i + 1 < s.size() && isLow(s[i + 1])) {
      AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else if (isHigh(u) || isLow(u)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

std::string pathBaseName(std::string_view path) {
  while (!path.empty() && isSeparator(path.back())) path.remove_suffix(1);
  if (const size_t sep = path.find_last_of("\\/"); sep != std::string_view::npos) {
    path.remove_prefix(sep + 1);
  }
  // "C:name" (a drive-relative path) or a bare "C:".
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.remove_prefix(2);
  }
  return std::string(path);
}

Error offScreen(const Rect& r) {
  return Error(fmt::format("bildschirm lesen: rechteck {}x{}+{}+{} liegt nicht auf dem bildschirm", r.width, r.height,
                           r.x, r.y),
               ErrorKind::Invalid);
}

}  // namespace kestrune::platform
