// <windows.h> with the settings of this backend, and the UTF-16 buffer helper.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "common/utf16.h"
#include "platform/convert.h"

namespace kestrune::platform::win32 {

// The first n units of a UTF-16 buffer as UTF-8, up to the first NUL; shown
// text, so a lone surrogate becomes U+FFFD.
inline std::string toUtf8(const wchar_t* s, size_t n) {
  std::wstring_view w(s, n);
  if (const size_t nul = w.find(L'\0'); nul != std::wstring_view::npos) w = w.substr(0, nul);
  return Utf16ToUtf8Lossy<wchar_t>(w);
}

// UTF-8 as UTF-16 for a system call that shows or names, not one that opens
// a file (common/file.h refuses invalid paths): invalid bytes become U+FFFD.
inline std::wstring toWide(std::string_view s) { return Utf8ToUtf16Lossy<wchar_t>(s); }

}  // namespace kestrune::platform::win32
