// UTF-8, the form of every text in our code, and UTF-16, the form Windows
// takes and gives: the one pair of conversions between them. The strict pair
// turns invalid input into an error, so that a path never silently names
// another file; the Lossy pair puts U+FFFD in its place, for text that is
// only shown (titles, notices, tooltips).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/text.h"

namespace kestrune {

// A UTF-16 code unit: char16_t, or wchar_t where it is 16 bits (Windows).
template <class Unit>
concept Utf16Unit = sizeof(Unit) == 2;

namespace detail {

inline constexpr char32_t kReplacement = 0xFFFD;

Error invalidUtf8(size_t at);
Error invalidUtf16(size_t at);

template <Utf16Unit Unit>
void appendUnit(std::basic_string<Unit>& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<Unit>(cp);
  } else {
    out += static_cast<Unit>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<Unit>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// Converts s, stopping at the first invalid byte unless lossy; bad is then
// its offset, else s.size().
template <Utf16Unit Unit>
std::basic_string<Unit> fromUtf8(std::string_view s, bool lossy, size_t& bad) {
  std::basic_string<Unit> out;
  out.reserve(s.size());
  bad = s.size();
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    if (cp < 0 && !lossy) {
      bad = i;
      break;
    }
    appendUnit(out, cp < 0 ? kReplacement : static_cast<char32_t>(cp));
    i += len;
  }
  return out;
}

template <Utf16Unit Unit>
std::string toUtf8(std::basic_string_view<Unit> s, bool lossy, size_t& bad) {
  std::string out;
  out.reserve(s.size());
  bad = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    const auto u = static_cast<char32_t>(static_cast<char16_t>(s[i]));
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    const bool low = u >= 0xDC00 && u <= 0xDFFF;
    if (high && i + 1 < s.size()) {
      const auto next = static_cast<char32_t>(static_cast<char16_t>(s[i + 1]));
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    if (high || low) {
      if (!lossy) {
        bad = i;
        break;
      }
      AppendUtf8(out, kReplacement);
      continue;
    }
    AppendUtf8(out, u);
  }
  return out;
}

}  // namespace detail

// UTF-8 as UTF-16. A stray, truncated or overlong sequence, an encoded
// surrogate or a value past U+10FFFF is an error of kind Invalid.
template <Utf16Unit Unit = char16_t>
Result<std::basic_string<Unit>> Utf8ToUtf16(std::string_view s) {
  size_t bad = 0;
  auto out = detail::fromUtf8<Unit>(s, false, bad);
  if (bad != s.size()) return std::unexpected(detail::invalidUtf8(bad));
  return out;
}

// UTF-8 as UTF-16 for display: each invalid byte becomes U+FFFD.
template <Utf16Unit Unit = char16_t>
std::basic_string<Unit> Utf8ToUtf16Lossy(std::string_view s) {
  size_t bad = 0;
  return detail::fromUtf8<Unit>(s, true, bad);
}

// UTF-16 as UTF-8. A lone surrogate is an error of kind Invalid.
template <Utf16Unit Unit>
Result<std::string> Utf16ToUtf8(std::basic_string_view<Unit> s) {
  size_t bad = 0;
  auto out = detail::toUtf8<Unit>(s, false, bad);
  if (bad != s.size()) return std::unexpected(detail::invalidUtf16(bad));
  return out;
}
inline Result<std::string> Utf16ToUtf8(std::u16string_view s) { return Utf16ToUtf8<char16_t>(s); }

// UTF-16 as UTF-8 for display: a lone surrogate becomes U+FFFD.
template <Utf16Unit Unit>
std::string Utf16ToUtf8Lossy(std::basic_string_view<Unit> s) {
  size_t bad = 0;
  return detail::toUtf8<Unit>(s, true, bad);
}
inline std::string Utf16ToUtf8Lossy(std::u16string_view s) { return Utf16ToUtf8Lossy<char16_t>(s); }

}  // namespace kestrune
