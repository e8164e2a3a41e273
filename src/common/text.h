// Text helpers shared by every module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// The text in double quotes with backslash escapes for quotes, backslashes,
// control characters, non-printing characters and invalid UTF-8 bytes.
std::string Quote(std::string_view s);

// The text on one line: control characters (line breaks, ESC, NUL ...), the
// Unicode line separators and invalid UTF-8 bytes in Quote's backslash form,
// everything else as it is. A text without them comes back unchanged.
std::string EscapeControls(std::string_view s);

// A byte count as a short text in binary multiples: "1.5 GB", "12.0 MB",
// "2 KB", "1023 B". Negative counts use the byte form.
std::string FormatBytes(int64_t n);

// Takes the desktop's locale for everything but numbers, which keep the
// decimal point in every text the program writes or parses. Call before any
// thread starts; the tray toolkit must then leave the locale alone.
void UseDesktopLocale();

// Decodes one UTF-8 sequence at s[i]. Returns the code point and sets len to
// its length, or returns -1 with len 1 for an invalid byte.
int32_t DecodeUtf8(std::string_view s, size_t i, size_t& len);

bool IsValidUtf8(std::string_view s);

// The UTF-8 text cut to at most maxUnits UTF-16 units, never in the middle of
// a character; invalid bytes become U+FFFD.
std::string CutToUtf16Units(std::string_view s, size_t maxUnits);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// Unicode simple case folding, for texts compared without case: "Ä" and
// "ä", "Σ" and "ς" fold alike. Covers Latin (Basic, Latin-1, Extended-A),
// Greek and Cyrillic; other characters and invalid bytes stay as they are.
char32_t FoldCase(char32_t c);
std::string FoldCase(std::string_view s);

// The form every search compares: FoldCase, then the marks taken off the
// letters of the same scripts ("Ä" and "a", "ё" and "е", "ά" and "α" alike),
// combining marks dropped. "ß", "ø", "й" and letters with a stroke stay.
char32_t FoldForSearch(char32_t c);
std::string FoldForSearch(std::string_view s);

}  // namespace kestrune
