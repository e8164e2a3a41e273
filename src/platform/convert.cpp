#include "platform/convert.h"

#include <fmt/format.h>

#include "common/utf16.h"

namespace kestrune::platform {

namespace {
bool isSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

std::string utf16ToUtf8(std::u16string_view s) {
  if (const size_t nul = s.find(u'\0'); nul != std::u16string_view::npos) s = s.substr(0, nul);
  return Utf16ToUtf8Lossy(s);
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
