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

#include "platform/convert.h"

namespace kestrune::platform::win32 {

// The first n units of a UTF-16 buffer as UTF-8, up to the first NUL.
inline std::string toUtf8(const wchar_t* s, size_t n) { return utf16ToUtf8(std::u16string(s, s + n)); }

// UTF-8 as UTF-16 for a system call.
inline std::wstring toWide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace kestrune::platform::win32
