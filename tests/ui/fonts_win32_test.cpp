// The window's font atlas in the Windows build, run under Wine by
// tests/app/wine_test.sh: the embedded faces, and characters they lack taken
// from a font the system lists (under Wine: the host's fonts). A plain
// program (no GoogleTest for mingw): it prints every check and ends with
// status 1 when any failed.
#include <windows.h>

#include <imgui.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "common/file.h"
#include "ui/fonts.h"

namespace ui = kestrune::ui;

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++failures;
}

bool hasAll(ImFont* font, std::u32string_view cps) {
  for (char32_t c : cps) {
    if (font->FindGlyphNoFallback(static_cast<ImWchar>(c)) == nullptr) return false;
  }
  return true;
}

}  // namespace

int main() {
  ImGui::CreateContext();
  ui::Theme theme;
  ui::ResetFonts();
  ui::BuildFonts(theme, 1);
  check(theme.base != nullptr && hasAll(theme.base, U"\u00dc\u041f\u039a\u2013"), "the embedded faces are linked in");
  check(theme.heading != nullptr && hasAll(theme.heading, U"\u00dc"), "the medium face too");

  // Chinese: in none of the embedded faces; scripts/deps installs a host font
  // with it, which Wine lists among the system's fonts.
  const std::u32string cjk = U"\u4f1a\u8bae\u8bb0\u5f55";
  auto file = ui::FallbackFont(cjk[0]);
  check(file.has_value(), "a system font has " + std::string("\xe4\xbc\x9a"));
  if (file) {
    const DWORD attrs = GetFileAttributesW(kestrune::file::FromUtf8(file->path).wstring().c_str());
    check(attrs != INVALID_FILE_ATTRIBUTES, "its file exists: " + file->path);
    auto again = ui::FallbackFont(cjk[1]);
    check(again && again->path == file->path && again->index == file->index, "the next character from the same face");
  }
  check(!ui::FallbackFont(0x2FE0).has_value(), "an unassigned character has no font");
  check(!ui::FallbackFont(0x2FE0).has_value(), "and still none when asked again");

  ui::NeedGlyphs("\xe4\xbc\x9a\xe8\xae\xae\xe8\xae\xb0\xe5\xbd\x95 - Notizen");
  check(ui::FontsWanted(), "new characters want a rebuild");
  ui::BuildFonts(theme, 1);
  check(!ui::FontsWanted(), "the rebuild took them");
  if (file) {
    for (ImFont* f : {theme.base, theme.small, theme.caption, theme.heading}) {
      check(hasAll(f, cjk), "every size merges the system font");
    }
  }
  check(hasAll(theme.base, U"\u00dc\u041f"), "the base set stays");
  ImGui::DestroyContext();
  return failures == 0 ? 0 : 1;
}
