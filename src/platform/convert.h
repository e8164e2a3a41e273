// Small pure helpers that both backends share: UTF-16 text, path names, the
// wrap-around of a 32-bit tick counter and the texts of their failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/text.h"
#include "platform/screen.h"

namespace kestrune::platform {

// Size of the buffers for a window title and an executable path, in UTF-16
// units; the texts read into them hold at most one unit less.
inline constexpr size_t kTextUnits = 512;

// UTF-16 up to the first NUL as UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);

// The UTF-8 text cut to at most maxUnits UTF-16 units (common/text.h).
inline std::string cutToUtf16Units(std::string_view s, size_t maxUnits) { return CutToUtf16Units(s, maxUnits); }

// The last element of a Windows or POSIX path: the part after the last
// backslash or slash, with trailing separators and a drive prefix removed.
std::string pathBaseName(std::string_view path);

// Milliseconds from last to now on a 32-bit tick counter; unsigned arithmetic
// keeps the difference right when the counter wrapped in between.
constexpr uint32_t ticksSince(uint32_t now, uint32_t last) { return now - last; }

// The failure of a grab of a rectangle that is not (wholly) on the screen.
Error offScreen(const Rect& r);

}  // namespace kestrune::platform
