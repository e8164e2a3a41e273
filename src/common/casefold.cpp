// Unicode simple case folding (CaseFolding.txt, statuses C and S) for the
// scripts whose users write window titles this program compares: Basic Latin,
// Latin-1, Latin Extended-A, Greek and Cyrillic. Other characters are kept.
// A table of our own: no library of the build (the Windows one included)
// offers folding without bringing a large dependency along. The search form
// also drops the marks of those letters (their canonical decompositions).
#include "common/text.h"

#include <optional>

namespace kestrune {

namespace {

// Upper case at even code points, lower case at the odd one after it (or
// the other way round when odd is set).
bool inPairs(char32_t c, char32_t first, char32_t last, bool odd = false) {
  return c >= first && c <= last && ((c & 1) == (odd ? 1u : 0u));
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  // Latin-1: the capitals but the multiplication sign; the micro sign is mu.
  if (c == 0xB5) return 0x3BC;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c < 0x100) return c;
  // Latin Extended-A. U+0130 and U+0149 fold only in full folding.
  if (inPairs(c, 0x100, 0x12F) || inPairs(c, 0x132, 0x137) || inPairs(c, 0x14A, 0x177)) return c + 1;
  if (inPairs(c, 0x139, 0x148, true) || inPairs(c, 0x179, 0x17E, true)) return c + 1;
  if (c == 0x178) return 0xFF;  // Y with diaeresis
  if (c == 0x17F) return 's';   // long s
  if (c == 0x1E9E) return 0xDF;  // capital sharp s
  // Greek.
  if (c == 0x345) return 0x3B9;
  if (c == 0x37F) return 0x3F3;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 37;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 63;
  if ((c >= 0x391 && c <= 0x3A1) || (c >= 0x3A3 && c <= 0x3AB)) return c + 32;
  switch (c) {
    case 0x3C2: return 0x3C3;  // final sigma
    case 0x3CF: return 0x3D7;
    case 0x3D0: return 0x3B2;
    case 0x3D1: return 0x3B8;
    case 0x3D5: return 0x3C6;
    case 0x3D6: return 0x3C0;
    case 0x3F0: return 0x3BA;
    case 0x3F1: return 0x3C1;
    case 0x3F4: return 0x3B8;
    case 0x3F5: return 0x3B5;
    case 0x3F7: return 0x3F8;
    case 0x3F9: return 0x3F2;
    case 0x3FA: return 0x3FB;
    default: break;
  }
  if (inPairs(c, 0x3D8, 0x3EF)) return c + 1;
  if (c >= 0x3FD && c <= 0x3FF) return c - 130;
  // Cyrillic and Cyrillic Supplement.
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (c >= 0x410 && c <= 0x42F) return c + 32;
  if (inPairs(c, 0x460, 0x481) || inPairs(c, 0x48A, 0x4BF)) return c + 1;
  if (c == 0x4C0) return 0x4CF;
  if (inPairs(c, 0x4C1, 0x4CE, true)) return c + 1;
  if (inPairs(c, 0x4D0, 0x52F)) return c + 1;
  return c;
}

namespace {

// Each code point of s mapped, or dropped where the mapping gives none; an
// invalid byte stays itself: it can only match itself.
template <class Map>
std::string mapCodePoints(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 1;
    const int32_t cp = DecodeUtf8(s, i, len);
    if (cp < 0) {
      out += s[i];
    } else if (const std::optional<char32_t> m = map(static_cast<char32_t>(cp))) {
      AppendUtf8(out, *m);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string FoldCase(std::string_view s) {
  return mapCodePoints(s, [](char32_t c) { return std::optional<char32_t>(FoldCase(c)); });
}

namespace {

// The base letter of U+00C0..U+017F after folding, '.' where there is none.
constexpr char kLatinBase[] =
    "aaaaaa.ceeeeiiii.nooooo..uuuuy.."
    "aaaaaa.ceeeeiiii.nooooo..uuuuy.y"
    "aaaaaaccccccccdd..eeeeeeeeeegggg"
    "gggghh..iiiiiiiii...jjkk.llllll."
    "...nnnnnn...oooooo..rrrrrrssssss"
    "sstttt..uuuuuuuuuuuuwwyyyzzzzzz.";

}  // namespace

char32_t FoldForSearch(char32_t c) {
  c = FoldCase(c);
  if (c >= 0xC0 && c < 0x180) {
    const char base = kLatinBase[c - 0xC0];
    return base == '.' ? c : static_cast<char32_t>(base);
  }
  switch (c) {
    // Greek with tonos or dialytika.
    case 0x3AC: return 0x3B1;
    case 0x3AD: return 0x3B5;
    case 0x3AE: return 0x3B7;
    case 0x390: case 0x3AF: case 0x3CA: return 0x3B9;
    case 0x3CC: return 0x3BF;
    case 0x3B0: case 0x3CB: case 0x3CD: return 0x3C5;
    case 0x3CE: return 0x3C9;
    // Cyrillic with grave, diaeresis, acute or breve; short i is a letter of its own.
    case 0x450: case 0x451: return 0x435;
    case 0x453: return 0x433;
    case 0x457: return 0x456;
    case 0x45C: return 0x43A;
    case 0x45D: return 0x438;
    case 0x45E: return 0x443;
    default: return c;
  }
}

std::string FoldForSearch(std::string_view s) {
  return mapCodePoints(s, [](char32_t c) -> std::optional<char32_t> {
    if (c >= 0x300 && c <= 0x36F) return std::nullopt;  // combining marks go
    return FoldForSearch(c);
  });
}

}  // namespace kestrune
