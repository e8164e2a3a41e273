/*
 * Decodes and encodes UTF-8 one code point at a time, and builds display texts on top of that.
 * Quote and EscapeControls walk a string with DecodeUtf8, copy the characters that may show as
 * themselves, and pass the rest to one shared backslash form. CutToUtf16Units counts the units
 * each character would take in UTF-16. Invalid bytes are taken one at a time, so one bad byte
 * never swallows the valid text after it. FormatBytes and UseDesktopLocale keep numbers in a fixed
 * form whatever locale the desktop uses.
 */
#include "common/text.h"

#include <clocale>

#include <fmt/format.h>

namespace kestrune {

int32_t DecodeUtf8(std::string_view s, size_t i, size_t& len) {
  // Precondition: i < s.size(); the first byte is read without a bounds check.
  const auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  int n = 0;
  int32_t cp = 0;
  int32_t min = 0;
  // The lead byte gives the number of continuation bytes n and the smallest value that length may
  // encode. For example, C3 A4 gives n 1 and cp 3, then (3 << 6) | 0x24 = 0xE4.
  if ((b0 & 0xE0) == 0xC0) {
    n = 1, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 2, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    // A continuation byte (10xxxxxx) or F8..FF in the lead position is invalid.
    return -1;
  }
  for (int k = 1; k <= n; ++k) {
    // A sequence cut off by the end of s is invalid, and len stays 1.
    if (i + k >= s.size()) return -1;
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are invalid.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  // len is set to the full length only on success, so callers skip exactly one byte past an
  // invalid one.
  len = static_cast<size_t>(n) + 1;
  return cp;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    if (DecodeUtf8(s, i, len) < 0) return false;
    i += len;
  }
  return true;
}

// The branch is chosen by size alone; for example, U+20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {
// Code points that print nothing visible: controls, format characters,
// separators other than the plain space, and non-characters.
bool isPrintable(int32_t cp) {
  // C0 controls, DEL and the C1 controls.
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
  if (cp == 0xAD) return false;
  // Zero-width characters, direction marks, the line and paragraph separators, and embedding and
  // override controls.
  if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E)) return false;
  if (cp >= 0x2060 && cp <= 0x206F) return false;
  if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB)) return false;
  // Only the low 16 bits are compared, so this matches the last two code points of every plane,
  // such as U+FFFE and U+1FFFF.
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;  // private use
  return true;
}
}  // namespace

namespace {

// A character that must not appear as itself, in backslash form.
void appendEscaped(std::string& out, int32_t cp) {
  switch (cp) {
    case '\a': out += "\\a"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\v': out += "\\v"; break;
    default:
      if (cp < 0x80) {
        out += fmt::format("\\x{:02x}", cp);
      } else if (cp < 0x10000) {
        out += fmt::format("\\u{:04x}", cp);
      } else {
        out += fmt::format("\\U{:08x}", cp);
      }
  }
}

// Control characters, and the separators some viewers break lines at.
bool isControl(int32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out += '"';
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    if (cp < 0) {
      // Shows the single raw byte; i then moves on by one.
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i]));
    } else if (cp == '"' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (isPrintable(cp)) {
      // A printable character is copied as its original bytes.
      out.append(s.substr(i, len));
    } else {
      appendEscaped(out, cp);
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string EscapeControls(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    if (cp < 0) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[i]));
    } else if (isControl(cp)) {
      appendEscaped(out, cp);
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string CutToUtf16Units(std::string_view s, size_t maxUnits) {
  std::string out;
  size_t units = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    // A character past the BMP needs a surrogate pair. An invalid byte becomes U+FFFD, which takes
    // one unit.
    const size_t need = cp >= 0x10000 ? 2 : 1;
    // Stops at the first character that does not fit, so "a" plus an emoji with maxUnits 2 yields
    // just "a".
    if (units + need > maxUnits) break;
    units += need;
    if (cp < 0) {
      AppendUtf8(out, char32_t{0xFFFD});
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

std::string FormatBytes(int64_t n) {
  // {fmt} rounds the exact binary value to nearest, ties to even, as the
  // shown digits must (1536 B -> 2 KB, 2560 B -> 2 KB), and unlike printf it
  // keeps the decimal point whatever locale the desktop set.
  const auto d = static_cast<double>(n);
  // Units are tested largest first: 1610612736 gives "1.5 GB" and 12582912 gives "12.0 MB".
  if (n >= (int64_t{1} << 30)) return fmt::format("{:.1f} GB", d / 1073741824.0);
  if (n >= (int64_t{1} << 20)) return fmt::format("{:.1f} MB", d / 1048576.0);
  // Negative counts also take the byte form here.
  if (n < 1024) return fmt::format("{} B", n);
  // Counts from 1024 to 1048575 are shown as whole KB, so 1048575 rounds to "1024 KB".
  return fmt::format("{:.0f} KB", d / 1024.0);
}

void UseDesktopLocale() {
  // Order matters: LC_ALL takes every category from the desktop, then only LC_NUMERIC is reset.
  // Swapping the calls would undo the reset.
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace kestrune
