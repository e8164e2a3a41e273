#include "platform/convert.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::platform {
namespace {

TEST(Utf16ToUtf8, ConvertsUpToTheFirstNulAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::string want;
  };
  const Case cases[] = {
      {u"", ""},
      {u"Editor", "Editor"},
      {u"Gr\u00fc\u00dfe \u2013 Notiz", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 Notiz"},
      {std::u16string(u"ab\0cd", 5), "ab"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},                          // a pair
      {std::u16string{u'a', char16_t(0xD83D)}, "a\xEF\xBF\xBD"},    // high at the end
      {std::u16string{char16_t(0xDE00), u'b'}, "\xEF\xBF\xBD" "b"}, // low alone
      {std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)},
       "\xEF\xBF\xBD\xF0\x9F\x98\x80"},  // high, then a full pair
  };
  for (const auto& c : cases) EXPECT_EQ(utf16ToUtf8(c.in), c.want);
}

TEST(CutToUtf16Units, KeepsAtMostTheUnitsWithoutSplittingACharacter) {
  const std::string a600(600, 'a');
  std::string ae600;
  for (int i = 0; i < 600; ++i) ae600 += "\xC3\xA4";  // 600 x U+00E4, two bytes each
  const std::string emojiAt510 = std::string(510, 'x') + "\xF0\x9F\x98\x80" + "tail";
  struct Case {
    std::string in;
    size_t max;
    std::string want;
  };
  const Case cases[] = {
      {"kurz", 511, "kurz"},
      {a600, 511, std::string(511, 'a')},
      {ae600, 511, ae600.substr(0, 511 * 2)},
      // The pair would need units 511 and 512: it is left out whole.
      {emojiAt510, 511, std::string(510, 'x')},
      {std::string(509, 'x') + "\xF0\x9F\x98\x80" + "y", 511, std::string(509, 'x') + "\xF0\x9F\x98\x80"},
      {"a\xFF" "b", 511, "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(cutToUtf16Units(c.in, c.max), c.want) << c.in.substr(0, 20);
}

TEST(PathBaseName, TakesTheLastElement) {
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\Program Files\\Mozilla Firefox\\firefox.exe", "firefox.exe"},
      {"\\\\?\\C:\\Windows\\notepad.exe", "notepad.exe"},
      {"C:/tools/a.exe", "a.exe"},
      {"C:\\dir\\sub\\\\", "sub"},
      {"C:prog.exe", "prog.exe"},
      {"C:\\", ""},
      {"/usr/bin/xterm", "xterm"},
      {"name.exe", "name.exe"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(pathBaseName(in), want) << in;
}

TEST(TicksSince, StaysRightAcrossTheWrapOfTheCounter) {
  EXPECT_EQ(ticksSince(704, 0xFFFFFFFFu - 295), 1000u);  // last input 296 ms before the wrap
  EXPECT_EQ(ticksSince(5000, 1000), 4000u);
  EXPECT_EQ(ticksSince(7, 7), 0u);
}

}  // namespace
}  // namespace kestrune::platform
