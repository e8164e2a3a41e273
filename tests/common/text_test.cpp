/*
 * Checks the text helpers: byte counts for display, Go-style quoting, UTF-8 encoding and decoding,
 * case folding, and the search form that also strips marks. Most tests are tables of input and
 * expected output, each run through one call. The locale test changes the process-wide locale and
 * the environment and relies on LocaleGuard to put both back.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace kestrune {
namespace {

TEST(FormatBytes, ThresholdsAndHalfToEvenRounding) {
  struct Case {
    int64_t n;
    const char* want;
  };
  const Case cases[] = {
      {0, "0 B"},
      {-1, "-1 B"},
      {-5000000, "-5000000 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},  // 1.5 rounds to even
      {2560, "2 KB"},  // 2.5 rounds to even
      {3584, "4 KB"},  // 3.5 rounds to even
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {88394343, "84.3 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},
      {int64_t{5} << 40, "5120.0 GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatBytes(c.n), c.want) << c.n;
}

// Restores the process's locale and LC_ALL when the test ends.
class LocaleGuard {
 public:
  // setlocale with nullptr returns the current name in storage that a later setlocale call may
  // overwrite, so it is copied into saved_ at once.
  LocaleGuard() : saved_(std::setlocale(LC_ALL, nullptr)) {
    // The optional tells an unset LC_ALL apart from an empty one, so the destructor either
    // restores the value or removes the variable.
    if (const char* v = std::getenv("LC_ALL")) env_ = v;
  }
  ~LocaleGuard() {
    std::setlocale(LC_ALL, saved_.c_str());
    if (env_) {
      setenv("LC_ALL", env_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }

 private:
  std::string saved_;
  std::optional<std::string> env_;
};

// snprintf with %.1f follows LC_NUMERIC, so the result shows which decimal separator is in force.
std::string printfOneDecimal(double d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", d);
  return buf;
}

// A German desktop: the tray toolkit switches the whole process to the
// user's locale, where printf writes a decimal comma.
TEST(FormatBytes, KeepsTheDecimalPointUnderAGermanLocale) {
  LocaleGuard guard;
  // The test stops here when the German locale is not installed, and the next assertion stops it
  // when setlocale reports success but printf still writes a point.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run scripts/deps";
  ASSERT_EQ(printfOneDecimal(84.3), "84,3") << "the locale is not in force";
  EXPECT_EQ(FormatBytes(88394343), "84.3 MB");
  // 3 << 29 bytes is exactly 1.5 GB, so this case tests the separator alone, with no rounding
  // involved.
  EXPECT_EQ(FormatBytes(int64_t{3} << 29), "1.5 GB");
  EXPECT_EQ(FormatBytes(1536), "2 KB");

  // What the program does at start: the desktop's locale, numbers excepted.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  // Starting from the C locale makes the change seen below the work of UseDesktopLocale, which
  // takes the locale name from LC_ALL in the environment.
  std::setlocale(LC_ALL, "C");
  UseDesktopLocale();
  // Character classification follows the desktop, yet printf writes a point afterwards, so numbers
  // are left in the C form.
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");
  EXPECT_EQ(printfOneDecimal(84.3), "84.3");
  EXPECT_EQ(FormatBytes(88394343), "84.3 MB");
}

TEST(Quote, EscapesLikeGo) {
  struct Case {
    std::string in;
    const char* want;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"chrome.exe", R"("chrome.exe")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\Temp", R"("C:\\Temp")"},
      {"a\nb\tc\r", R"("a\nb\tc\r")"},
      {std::string("nul\0x", 5), R"("nul\x00x")"},
      {"\x7f", R"("\x7f")"},
      {"Gr\xc3\xbc\xc3\x9f""e", "\"Gr\xc3\xbc\xc3\x9f""e\""},  // umlauts stay
      {"bad \xff byte", R"("bad \xff byte")"},
      {"\xc3", R"("\xc3")"},               // cut sequence
      {"\xc0\xaf", R"("\xc0\xaf")"},       // overlong
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},  // surrogate
      {"\xc2\x85", R"("\u0085")"},         // C1 control
      {"\xe2\x80\xa8", R"("\u2028")"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\""},  // emoji prints
  };
  for (const auto& c : cases) EXPECT_EQ(Quote(c.in), c.want);
}

TEST(Utf8, RoundTripsEveryPlaneBoundary) {
  // The points are the last and first of each encoded length and those around the surrogate range,
  // so every change of length and the surrogate gap are crossed.
  for (char32_t cp : {U'\x00', U'\x7f', U'\x80', U'\x7ff', U'\x800', U'\xd7ff', U'\xe000', U'\xffff', U'\x10000',
                      U'\x10ffff'}) {
    std::string s;
    AppendUtf8(s, cp);
    size_t len = 0;
    // DecodeUtf8 returns the code point and sets len to the bytes it used; len equal to the
    // string's size means one code point took all of it.
    EXPECT_EQ(DecodeUtf8(s, 0, len), static_cast<int32_t>(cp));
    EXPECT_EQ(len, s.size());
    EXPECT_TRUE(IsValidUtf8(s));
  }
  EXPECT_FALSE(IsValidUtf8("\xf4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

// Simple case folding of each script the table covers, against pairs from
// the Unicode data; characters outside it and invalid bytes stay.
TEST(FoldCase, ScriptsOfTheTable) {
  struct Case {
    char32_t in, out;
  };
  const Case cases[] = {
      {U'A', U'a'},     {U'Z', U'z'},     {U'a', U'a'},     {U'@', U'@'},     {U'\u00C4', U'\u00E4'},
      {U'\u00DE', U'\u00FE'}, {U'\u00D7', U'\u00D7'}, {U'\u00DF', U'\u00DF'}, {U'\u00B5', U'\u03BC'},
      {U'\u1E9E', U'\u00DF'}, {U'\u0100', U'\u0101'}, {U'\u0130', U'\u0130'}, {U'\u0139', U'\u013A'},
      {U'\u0141', U'\u0142'}, {U'\u0149', U'\u0149'}, {U'\u0152', U'\u0153'}, {U'\u0178', U'\u00FF'},
      {U'\u0179', U'\u017A'}, {U'\u017F', U's'},     {U'\u0386', U'\u03AC'}, {U'\u0391', U'\u03B1'},
      {U'\u03A3', U'\u03C3'}, {U'\u03C2', U'\u03C3'}, {U'\u03A2', U'\u03A2'}, {U'\u038F', U'\u03CE'},
      {U'\u03F4', U'\u03B8'}, {U'\u03DA', U'\u03DB'}, {U'\u0401', U'\u0451'}, {U'\u0410', U'\u0430'},
      {U'\u042F', U'\u044F'}, {U'\u0460', U'\u0461'}, {U'\u04C1', U'\u04C2'}, {U'\u04C0', U'\u04CF'},
      {U'\u04D0', U'\u04D1'}, {U'\u0530', U'\u0530'}, {U'\u4E2D', U'\u4E2D'},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldCase(c.in), c.out) << std::hex << static_cast<uint32_t>(c.in);
  // The string form decodes each character, folds it and encodes it again; the 0xff byte is not
  // UTF-8 and is copied through unchanged.
  EXPECT_EQ(FoldCase("Stra\xc3\x9f" "e \xc3\x84RGER \xce\xa3\xce\x9f\xce\xa6\xce\x99\xce\x91 \xff!"),
            "stra\xc3\x9f" "e \xc3\xa4rger \xcf\x83\xce\xbf\xcf\x86\xce\xb9\xce\xb1 \xff!");
}

// The search form: folded, then the marks taken off, against the canonical
// decompositions; letters of their own stay.
TEST(FoldForSearch, MarksGoLettersStay) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Letters without a canonical decomposition, such as sharp s, o with stroke, l with stroke and
  // ae, are folded but keep their shape. Cyrillic short i stays short i, while yi and short u lose
  // their marks. Combining marks after a base letter are dropped, and invalid bytes pass through.
  const Case cases[] = {
      {"Systemeinstellungen", "systemeinstellungen"},
      {"M\u00dcNCHEN M\u00fcnchen", "munchen munchen"},
      {"\u00c0\u00c9\u00ce\u00d5\u00dc\u00dd \u00e7\u00f1", "aeiouy cn"},
      {"\u0106\u010c\u0158\u0160\u017d \u0105\u0119\u0144\u015b\u017a", "ccrsz aensz"},
      {"Stra\u00dfe \u1e9e \u00d8 \u0141\u00f3d\u017a \u00c6", "stra\u00dfe \u00df \u00f8 \u0142odz \u00e6"},
      {"\u041e\u0422\u0427\u0401\u0422 \u041e\u0442\u0447\u0451\u0442", "\u043e\u0442\u0447\u0435\u0442 \u043e\u0442\u0447\u0435\u0442"},
      {"\u0419\u0439 \u0407\u040e", "\u0439\u0439 \u0456\u0443"},
      {"\u0386\u03b8\u03ae\u03bd\u03b1 \u03aa\u03b0", "\u03b1\u03b8\u03b7\u03bd\u03b1 \u03b9\u03c5"},
      {"Cafe\u0301 n\u0303", "cafe n"},  // combining marks
      {"\u4e2d\u6587 \xff\xfe", "\u4e2d\u6587 \xff\xfe"},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldForSearch(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kestrune
