// System fonts through fontconfig: the best-matching sans-serif face whose
// character set holds the character.
#include <fontconfig/fontconfig.h>

#include "ui/fonts.h"

#include <utility>
#include <vector>

namespace kestrune::ui {

namespace {

// Fonts found before, with their character sets: a title's characters
// usually come from one font, and a sort of every installed font per
// character is slow.
std::vector<std::pair<FontFile, FcCharSet*>>& found() {
  static auto* list = new std::vector<std::pair<FontFile, FcCharSet*>>;
  return *list;
}

std::optional<FontFile> search(char32_t cp);

}  // namespace

std::optional<FontFile> FallbackFont(char32_t cp) {
  for (const auto& [file, chars] : found()) {
    if (FcCharSetHasChar(chars, cp)) return file;
  }
  return search(cp);
}

namespace {

std::optional<FontFile> search(char32_t cp) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (pat == nullptr) return std::nullopt;
  FcCharSet* cs = FcCharSetCreate();
  FcCharSetAddChar(cs, cp);
  FcPatternAddCharSet(pat, FC_CHARSET, cs);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcFontSet* set = FcFontSort(nullptr, pat, FcTrue, nullptr, &res);
  std::optional<FontFile> found;
  for (int i = 0; set != nullptr && i < set->nfont && !found; ++i) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp)) {
      continue;
    }
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    const std::string path(reinterpret_cast<const char*>(file));
    // The toolkit's rasteriser reads TrueType and OpenType outlines only.
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
    if (ext != ".ttf" && ext != ".otf" && ext != ".ttc" && ext != ".TTF" && ext != ".OTF" && ext != ".TTC") continue;
    found = FontFile{path, index};
    ::kestrune::ui::found().emplace_back(*found, FcCharSetCopy(has));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  return found;
}

}  // namespace

}  // namespace kestrune::ui
