// System fonts through fontconfig: the best-matching sans-serif face whose
// character set holds the character.
#include <fontconfig/fontconfig.h>

#include <set>
#include <utility>
#include <vector>

#include "ui/fonts.h"

namespace kestrune::ui {

namespace {

// Only the UI thread asks. Fonts found before are kept with their character
// sets (a title's characters usually come from one font, and sorting every
// installed font per character is slow), and so are characters no font has,
// which every later atlas rebuild would otherwise look for again.
struct Found {
  std::vector<std::pair<FontFile, FcCharSet*>> fonts;
  std::set<char32_t> missing;
};
Found& found() {
  static auto* f = new Found;  // never destroyed: the character sets stay valid
  return *f;
}

// The toolkit's rasteriser reads TrueType and OpenType outlines only.
bool outlineFont(const std::string& path) {
  const auto dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? "" : path.substr(dot);
  return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".TTF" || ext == ".OTF" || ext == ".TTC";
}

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
  std::optional<FontFile> hit;
  for (int i = 0; set != nullptr && i < set->nfont && !hit; ++i) {
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp)) {
      continue;
    }
    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
    const std::string path(reinterpret_cast<const char*>(file));
    if (!outlineFont(path)) continue;
    hit = FontFile{path, index};
    found().fonts.emplace_back(*hit, FcCharSetCopy(has));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcCharSetDestroy(cs);
  FcPatternDestroy(pat);
  return hit;
}

}  // namespace

std::optional<FontFile> FallbackFont(char32_t cp) {
  Found& f = found();
  for (const auto& [file, chars] : f.fonts) {
    if (FcCharSetHasChar(chars, cp)) return file;
  }
  if (f.missing.contains(cp)) return std::nullopt;
  auto hit = search(cp);
  if (!hit) f.missing.insert(cp);
  return hit;
}

}  // namespace kestrune::ui
