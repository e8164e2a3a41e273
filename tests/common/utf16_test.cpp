/*
 * Tests the strict and lossy conversions between UTF-8 and UTF-16. The strict ones fail with
 * ErrorKind::Invalid on malformed input, while the lossy ones always return a string with U+FFFD
 * in place of what is malformed. One helper runs both against the same table rows. A last test
 * round-trips every valid code point through both strict directions.
 */
#include "common/utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

// Each case: the strict result (nullopt: refused as Invalid) and the lossy one.
template <class Case, size_t N, class Strict, class Lossy>
void checkTable(const Case (&cases)[N], Strict strict, Lossy lossy) {
  // A failing ASSERT here returns from checkTable, so the rest of that table is skipped;
  // SCOPED_TRACE adds the case name to every failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = strict(c.in);
    if (c.strict) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(*got, *c.strict);
    } else {
      ASSERT_FALSE(got);
      EXPECT_TRUE(got.error().is(ErrorKind::Invalid));
    }
    EXPECT_EQ(lossy(c.in), c.lossy);
  }
}

// UTF-8 in, the UTF-16 the strict conversion gives (nullopt: refused), and
// the UTF-16 the lossy one shows.
struct FromUtf8Case {
  const char* name;
  std::string in;
  // nullopt means the strict call must refuse the input.
  std::optional<std::u16string> strict;
  std::u16string lossy;
};

// The lossy form writes one U+FFFD for each byte that starts no complete valid sequence. The
// overlong two-byte slash gives two, a three-byte sequence cut after two bytes gives two, and a
// four-byte lead with only two continuations gives three before the z, which survives.
TEST(Utf8ToUtf16, TableOfValidAndInvalidInput) {
  const FromUtf8Case cases[] = {
      {"empty", "", u"", u""},
      {"ascii", "C:\\Users\\x.txt", u"C:\\Users\\x.txt", u"C:\\Users\\x.txt"},
      {"umlauts", "M\xc3\xbcller \xc3\x84rger \xc3\x9f", u"M\u00fcller \u00c4rger \u00df",
       u"M\u00fcller \u00c4rger \u00df"},
      {"three bytes", "\xe2\x82\xac", u"\u20ac", u"\u20ac"},
      {"emoji as a surrogate pair", "a\xf0\x9f\x98\x80z", u"a\U0001F600z", u"a\U0001F600z"},
      {"highest code point", "\xf4\x8f\xbf\xbf", u"\U0010FFFF", u"\U0010FFFF"},
      {"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
      {"stray continuation byte", "a\x80z", std::nullopt, u"a\uFFFDz"},
      {"overlong slash", "\xc0\xaf", std::nullopt, u"\uFFFD\uFFFD"},
      {"overlong NUL", "\xe0\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
      {"truncated at the end", "ab\xe2\x82", std::nullopt, u"ab\uFFFD\uFFFD"},
      {"truncated emoji before ASCII", "\xf0\x9f\x98z", std::nullopt, u"\uFFFD\uFFFD\uFFFDz"},
      {"encoded lone surrogate", "\xed\xa0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xf4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid lead byte", "\xff", std::nullopt, u"\uFFFD"},
  };
  checkTable(cases, [](std::string_view in) { return Utf8ToUtf16(in); },
             [](std::string_view in) { return Utf8ToUtf16Lossy(in); });
}

TEST(Utf8ToUtf16, ErrorNamesTheFirstInvalidByte) {
  // Byte 3 counts from zero: 0xc3 opens a two-byte sequence but is followed by '(', which is no
  // continuation byte.
  auto got = Utf8ToUtf16("abc\xc3(");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text(), "not valid UTF-8 at byte 3");
}

struct ToUtf8Case {
  const char* name;
  std::u16string in;
  std::optional<std::string> strict;
  std::string lossy;
};

// Each unpaired surrogate becomes one U+FFFD. In the last case the first high surrogate has no
// partner, and the second pairs with the low one to give a valid four-byte sequence.
TEST(Utf16ToUtf8, TableOfValidAndInvalidInput) {
  const ToUtf8Case cases[] = {
      {"empty", u"", "", ""},
      {"ascii", u"Kestrune", "Kestrune", "Kestrune"},
      {"umlauts", u"Gr\u00fc\u00dfe", "Gr\xc3\xbc\xc3\x9f" "e", "Gr\xc3\xbc\xc3\x9f" "e"},
      {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"two pairs in a row", u"\U0001F600\U0010FFFF", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf",
       "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
      {"embedded NUL kept", std::u16string(u"a\0b", 3), std::string("a\0b", 3), std::string("a\0b", 3)},
      {"lone high surrogate at the end", u"a\xD83D", std::nullopt, "a\xef\xbf\xbd"},
      {"lone high surrogate before ASCII", u"\xD83Dz", std::nullopt, "\xef\xbf\xbdz"},
      {"lone low surrogate", u"\xDE00z", std::nullopt, "\xef\xbf\xbdz"},
      {"pair in the wrong order", u"\xDE00\xD83D", std::nullopt, "\xef\xbf\xbd\xef\xbf\xbd"},
      {"two high surrogates, then a low", u"\xD83D\xD83D\xDE00", std::nullopt, "\xef\xbf\xbd\xf0\x9f\x98\x80"},
  };
  checkTable(cases, [](std::u16string_view in) { return Utf16ToUtf8(in); },
             [](std::u16string_view in) { return Utf16ToUtf8Lossy(in); });
}

TEST(Utf16, EveryValidCodePointSurvivesTheRoundTrip) {
  std::string all;
  // Starts at 1 because NUL is covered by the table cases; the surrogate range is skipped since
  // those values are not scalar values.
  for (char32_t cp = 1; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    AppendUtf8(all, cp);
  }
  auto wide = Utf8ToUtf16(all);
  ASSERT_TRUE(wide);
  auto back = Utf16ToUtf8(*wide);
  ASSERT_TRUE(back);
  // EXPECT_TRUE on == rather than EXPECT_EQ keeps a failure from printing both multi-megabyte
  // strings.
  EXPECT_TRUE(*back == all);
}

}  // namespace
}  // namespace kestrune
