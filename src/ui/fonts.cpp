#include "ui/fonts.h"

#include <imgui.h>
#include <stb/stb_truetype.h>

#include <map>
#include <set>
#include <vector>

#include "common/file.h"
#include "common/text.h"

// The font files, linked in by fonts_data.S.
extern "C" const unsigned char kestrune_go_regular[];
extern "C" const unsigned char kestrune_go_regular_end[];
extern "C" const unsigned char kestrune_go_medium[];
extern "C" const unsigned char kestrune_go_medium_end[];

namespace kestrune::ui {

namespace {

// The atlas holds at most this many characters beyond the base set; later
// ones show the replacement glyph. Each costs four sizes of pixels.
constexpr size_t kMaxExtra = 1024;
// A font file larger than this is no font the atlas should read.
constexpr int64_t kMaxFontFile = int64_t{128} << 20;

// Latin, Greek, Cyrillic, punctuation, arrows, box drawing: what the Go
// fonts cover, loaded from the start.
const ImWchar kBaseRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0180, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF,
                               0x2000, 0x206F, 0x20A0, 0x20CF, 0x2100, 0x214F, 0x2190, 0x21FF, 0x2200, 0x22FF,
                               0x2500, 0x257F, 0xFFFD, 0xFFFD, 0};

struct Glyphs {
  std::vector<bool> known = std::vector<bool>(0x10000, false);  // in the atlas or asked for
  std::set<ImWchar> extra;    // asked for beyond the base set
  bool pending = false;       // extra holds characters not built yet
  bool inited = false;
  stbtt_fontinfo go{};
  // Ranges must outlive the atlas build.
  ImVector<ImWchar> goRanges;
  std::map<std::pair<std::string, int>, ImVector<ImWchar>> fallbackRanges;
  // The fallback files' bytes, read once per window through the file
  // interface (UTF-8 paths on every system); every build reads them again.
  std::map<std::string, std::string> fallbackData;
};

// Only the UI thread draws.
Glyphs glyphs;

int goSize() { return static_cast<int>(kestrune_go_regular_end - kestrune_go_regular); }
int goMediumSize() { return static_cast<int>(kestrune_go_medium_end - kestrune_go_medium); }

void initGlyphs() {
  if (glyphs.inited) return;
  glyphs.inited = true;
  for (const ImWchar* r = kBaseRanges; r[0] != 0; r += 2) {
    for (int c = r[0]; c <= r[1]; ++c) glyphs.known[static_cast<size_t>(c)] = true;
  }
  stbtt_InitFont(&glyphs.go, kestrune_go_regular, stbtt_GetFontOffsetForIndex(kestrune_go_regular, 0));
}

// The ranges of every size: the base set, the extra characters the Go font
// has, and per fallback file the extra characters it serves.
void planRanges() {
  ImFontGlyphRangesBuilder go;
  go.AddRanges(kBaseRanges);
  std::map<std::pair<std::string, int>, ImFontGlyphRangesBuilder> fallback;
  for (ImWchar c : glyphs.extra) {
    if (stbtt_FindGlyphIndex(&glyphs.go, c) != 0) {
      go.AddChar(c);
    } else if (auto file = FallbackFont(c)) {
      fallback[{file->path, file->index}].AddChar(c);
    }
  }
  glyphs.goRanges.clear();
  go.BuildRanges(&glyphs.goRanges);
  glyphs.fallbackRanges.clear();
  for (auto& [file, b] : fallback) b.BuildRanges(&glyphs.fallbackRanges[file]);
}

// Null when the file cannot be read (gone since it was found): its
// characters then show the replacement glyph.
const std::string* fallbackBytes(const std::string& path) {
  auto it = glyphs.fallbackData.find(path);
  if (it == glyphs.fallbackData.end()) {
    auto data = file::ReadAll(path, kMaxFontFile);
    if (!data) return nullptr;
    it = glyphs.fallbackData.emplace(path, std::move(*data)).first;
  }
  return &it->second;
}

ImFont* addFont(ImFontAtlas* atlas, const unsigned char* data, int size, float px) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  // The toolkit never writes to the data it does not own.
  ImFont* font = atlas->AddFontFromMemoryTTF(const_cast<unsigned char*>(data), size, px, &cfg,
                                             glyphs.goRanges.Data);
  for (auto& [file, ranges] : glyphs.fallbackRanges) {
    const std::string* bytes = fallbackBytes(file.first);
    if (bytes == nullptr) continue;
    ImFontConfig merge;
    merge.MergeMode = true;
    merge.FontDataOwnedByAtlas = false;
    merge.FontNo = file.second;
    merge.OversampleH = 1;
    merge.OversampleV = 1;
    atlas->AddFontFromMemoryTTF(const_cast<char*>(bytes->data()), static_cast<int>(bytes->size()), px, &merge,
                                ranges.Data);
  }
  return font;
}

}  // namespace

void BuildFonts(Theme& theme, float scale) {
  initGlyphs();
  planRanges();
  ImFontAtlas* atlas = ImGui::GetIO().Fonts;
  atlas->Clear();
  theme.scale = scale;
  theme.base = addFont(atlas, kestrune_go_regular, goSize(), 16 * scale);
  theme.small = addFont(atlas, kestrune_go_regular, goSize(), 14 * scale);
  theme.caption = addFont(atlas, kestrune_go_regular, goSize(), 12 * scale);
  theme.heading = addFont(atlas, kestrune_go_medium, goMediumSize(), 20 * scale);
  atlas->Build();
  glyphs.pending = false;
}

void NeedGlyphs(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t len = 1;
    const int32_t cp = DecodeUtf8(text, i, len);
    i += len;
    if (cp < 0x20 || cp >= 0x10000) continue;  // the toolkit draws the basic plane only
    if (glyphs.known[static_cast<size_t>(cp)]) continue;
    glyphs.known[static_cast<size_t>(cp)] = true;
    if (glyphs.extra.size() >= kMaxExtra) continue;
    glyphs.extra.insert(static_cast<ImWchar>(cp));
    glyphs.pending = true;
  }
}

bool FontsWanted() { return glyphs.pending; }

void ResetFonts() {
  glyphs.known.assign(0x10000, false);
  glyphs.extra.clear();
  glyphs.fallbackRanges.clear();
  glyphs.fallbackData.clear();
  glyphs.pending = false;
  glyphs.inited = false;
}

}  // namespace kestrune::ui
