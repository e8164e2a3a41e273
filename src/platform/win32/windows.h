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

#include "platform/convert.h"

namespace kestrune::platform::win32 {

// The first n units of a UTF-16 buffer as UTF-8, up to the first NUL.
inline std::string toUtf8(const wchar_t* s, size_t n) { return utf16ToUtf8(std::u16string(s, s + n)); }

}  // namespace kestrune::platform::win32
