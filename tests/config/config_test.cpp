/*
 * Tests the configuration record's YAML form: Encode and Save write it, Decode and Load read it,
 * and Default gives the record with no keys set. Saved text is checked byte for byte against
 * kDefaultFile plus the optional keys. Replacement is checked to keep the old content and mode
 * when a write fails. Decode is tested for lenient reading and for its errors, which have kind
 * Invalid and name a line. A seeded random test checks that Decode inverts Encode.
 */
#include "config/config.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <csignal>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace kestrune::config {
namespace {

// The exact text Save writes for Default(): eighteen keys in a fixed order, lists in block form
// with a four-space indent and an empty list as []. The times are quoted because a bare value like
// 7:30 could be read as a base-60 number.
constexpr const char* kDefaultFile =
    "interval_seconds: 2\n"
    "output_dir: screenshots\n"
    "jpeg_quality: 50\n"
    "monitors: []\n"
    "change_threshold: 4\n"
    "stitch_monitors: true\n"
    "scale_factor: 1\n"
    "idle_timeout_minutes: 5\n"
    "retention_days: 30\n"
    "schedule_enabled: false\n"
    "schedule_days:\n"
    "    - 1\n"
    "    - 2\n"
    "    - 3\n"
    "    - 4\n"
    "    - 5\n"
    "schedule_from: \"08:00\"\n"
    "schedule_to: \"18:00\"\n";

// A new config file gets mode 0644, unlike the 0600 of the file layer's private files, and Load of
// what Save wrote must equal Default().
TEST(Save, DefaultRecordWritesTheEighteenLines) {
  TempDir dir;
  const std::string p = dir.file("config.yaml");
  ASSERT_TRUE(Save(p, Default()));
  EXPECT_EQ(TempDir::read(p), kDefaultFile);
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  auto back = Load(p);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, Default());
}

// Reals use short digits in the manner of %g: 123456 stays plain, while 1e6 and 1e-05 take an
// exponent, and infinity is .inf. A text stays plain unless YAML would read it as a boolean, null,
// number or time, or it is empty, starts with a blank or an indicator, or holds ': ', ' #' or a
// line break. Such a text is double-quoted with backslash escapes.
TEST(Save, ValueForms) {
  struct Case {
    const char* name;
    void (*change)(Config&);
    // A substring match, so a case may also pin down what follows, as the monitors case does with
    // the next key.
    const char* line;  // expected somewhere in the file
  };
  const Case cases[] = {
      {"real 2.5", [](Config& c) { c.ChangeThreshold = 2.5; }, "change_threshold: 2.5\n"},
      {"real 0.5", [](Config& c) { c.ScaleFactor = 0.5; }, "scale_factor: 0.5\n"},
      {"tiny real", [](Config& c) { c.ChangeThreshold = 1e-05; }, "change_threshold: 1e-05\n"},
      {"large real", [](Config& c) { c.ChangeThreshold = 1e21; }, "change_threshold: 1e+21\n"},
      {"six digits stay plain", [](Config& c) { c.ChangeThreshold = 123456; }, "change_threshold: 123456\n"},
      {"1e6 is exponent", [](Config& c) { c.ChangeThreshold = 1e6; }, "change_threshold: 1e+06\n"},
      {"shortest digits", [](Config& c) { c.ChangeThreshold = 0.1; }, "change_threshold: 0.1\n"},
      {"negative", [](Config& c) { c.ChangeThreshold = -0.25; }, "change_threshold: -0.25\n"},
      {"infinity", [](Config& c) { c.ScaleFactor = INFINITY; }, "scale_factor: .inf\n"},
      {"negative int", [](Config& c) { c.RetentionDays = -3; }, "retention_days: -3\n"},
      {"monitors 0 and 2", [](Config& c) { c.Monitors = {0, 2}; }, "monitors:\n    - 0\n    - 2\nchange_threshold"},
      {"empty weekdays", [](Config& c) { c.ScheduleDays = {}; }, "schedule_days: []\n"},
      {"plain path", [](Config& c) { c.OutputDir = "C:/Users/me/shots"; }, "output_dir: C:/Users/me/shots\n"},
      {"umlauts plain", [](Config& c) { c.OutputDir = "Bilder/M\xc3\xa4rz"; }, "output_dir: Bilder/M\xc3\xa4rz\n"},
      {"empty text", [](Config& c) { c.OutputDir = ""; }, "output_dir: \"\"\n"},
      {"base 60", [](Config& c) { c.ScheduleFrom = "7:30"; }, "schedule_from: \"7:30\"\n"},
      {"bool word", [](Config& c) { c.OutputDir = "yes"; }, "output_dir: \"yes\"\n"},
      {"null word", [](Config& c) { c.OutputDir = "~"; }, "output_dir: \"~\"\n"},
      {"number", [](Config& c) { c.OutputDir = "1e3"; }, "output_dir: \"1e3\"\n"},
      {"leading blank", [](Config& c) { c.OutputDir = " x"; }, "output_dir: \" x\"\n"},
      {"comment inside", [](Config& c) { c.OutputDir = "a #b"; }, "output_dir: \"a #b\"\n"},
      {"colon space", [](Config& c) { c.OutputDir = "a: b"; }, "output_dir: \"a: b\"\n"},
      {"indicator", [](Config& c) { c.OutputDir = "*ref"; }, "output_dir: \"*ref\"\n"},
      {"line break", [](Config& c) { c.OutputDir = "a\nb"; }, "output_dir: \"a\\nb\"\n"},
      {"quote and backslash", [](Config& c) { c.OutputDir = "-\"\\"; }, "output_dir: \"-\\\"\\\\\"\n"},
  };
  for (const auto& c : cases) {
    Config cfg = Default();
    c.change(cfg);
    // Encode and Decode only, with no file: each changed record must read back equal to itself.
    auto text = Encode(cfg);
    ASSERT_TRUE(text) << c.name;
    EXPECT_NE(text->find(c.line), std::string::npos) << c.name << "\n" << *text;
    auto back = Decode(*text);
    ASSERT_TRUE(back) << c.name << ": " << back.error().text();
    EXPECT_EQ(*back, cfg) << c.name;
  }
}

// The exclusion and storage keys are written only when they differ from
// their defaults, after the eighteen lines, and read back the same.
TEST(Save, PrivacyKeysOnlyWhenNotDefault) {
  // The tail lists the optional keys in a fixed order, whatever order the fields were set in:
  // processes, titles, private windows, storage limit, recognition flag, then languages. Private
  // windows and recognition default to on, since only false is written for them.
  struct Case {
    const char* name;
    void (*change)(Config&);
    const char* tail;  // what follows the eighteen lines
  };
  const Case cases[] = {
      {"defaults", [](Config&) {}, ""},
      {"processes", [](Config& c) { c.ExcludeProcesses = {"KeePassXC", "1password.exe"}; },
       "exclude_processes:\n    - KeePassXC\n    - \"1password.exe\"\n"},  // a digit first: quoted
      {"titles with umlauts and quoting", [](Config& c) { c.ExcludeTitles = {"Gehalt \xc3\x9c" "bersicht", "yes", ""}; },
       "exclude_titles:\n    - Gehalt \xc3\x9c" "bersicht\n    - \"yes\"\n    - \"\"\n"},
      {"private windows off", [](Config& c) { c.ExcludePrivateWindows = false; }, "exclude_private_windows: false\n"},
      {"limit", [](Config& c) { c.StorageLimitGB = 2.5; }, "storage_limit_gb: 2.5\n"},
      {"all four in table order",
       [](Config& c) {
         c.StorageLimitGB = 10;
         c.ExcludePrivateWindows = false;
         c.ExcludeTitles = {"Bank"};
         c.ExcludeProcesses = {"keepass"};
       },
       "exclude_processes:\n    - keepass\nexclude_titles:\n    - Bank\nexclude_private_windows: false\n"
       "storage_limit_gb: 10\n"},
      {"recognition off", [](Config& c) { c.OcrEnabled = false; }, "ocr_enabled: false\n"},
      {"one language", [](Config& c) { c.OcrLanguages = {"eng"}; }, "ocr_languages:\n    - eng\n"},
      {"languages in another order", [](Config& c) { c.OcrLanguages = {"eng", "deu", "chi_sim"}; },
       "ocr_languages:\n    - eng\n    - deu\n    - chi_sim\n"},
      {"limit before recognition",
       [](Config& c) {
         c.OcrLanguages = {"deu"};
         c.OcrEnabled = false;
         c.StorageLimitGB = 1;
       },
       "storage_limit_gb: 1\nocr_enabled: false\nocr_languages:\n    - deu\n"},
  };
  // Each case gets a fresh directory, so Save always creates the file anew and its whole content
  // can be compared.
  for (const auto& c : cases) {
    Config cfg = Default();
    c.change(cfg);
    TempDir dir;
    const std::string p = dir.file("config.yaml");
    ASSERT_TRUE(Save(p, cfg)) << c.name;
    EXPECT_EQ(TempDir::read(p), std::string(kDefaultFile) + c.tail) << c.name;
    auto back = Load(p);
    ASSERT_TRUE(back) << c.name << ": " << back.error().text();
    EXPECT_EQ(*back, cfg) << c.name;
  }
}

TEST(Load, PrivacyKeys) {  // and the recognition keys
  struct Case {
    const char* name;
    const char* file;
    // Null when the case expects an error instead.
    void (*want)(Config&);  // changes from the defaults
    const char* error;      // part of the error, or null
  };
  const Case cases[] = {
      {"none of them: defaults", "interval_seconds: 3\n", [](Config& c) { c.IntervalSeconds = 3; }, nullptr},
      {"flow lists", "exclude_processes: [a, B.EXE]\nexclude_titles: [\"x y\"]\n",
       [](Config& c) {
         c.ExcludeProcesses = {"a", "B.EXE"};
         c.ExcludeTitles = {"x y"};
       },
       nullptr},
      {"null empties a list", "exclude_titles:\n", [](Config&) {}, nullptr},
      {"null keeps the check box on", "exclude_private_windows:\n", [](Config&) {}, nullptr},
      {"whole number limit", "storage_limit_gb: 3\n", [](Config& c) { c.StorageLimitGB = 3; }, nullptr},
      {"list element is a number", "exclude_titles: [42]\n", [](Config& c) { c.ExcludeTitles = {"42"}; }, nullptr},
      {"scalar for a list", "exclude_processes: keepass\n", nullptr, "as a list of texts for exclude_processes"},
      {"nested list", "exclude_titles: [[a]]\n", nullptr, "as text in exclude_titles"},
      {"word for the limit", "storage_limit_gb: viel\n", nullptr, "as a number for storage_limit_gb"},
      {"repeated", "exclude_private_windows: false\nexclude_private_windows: true\n", nullptr, "already defined"},
      {"recognition off", "ocr_enabled: false\n", [](Config& c) { c.OcrEnabled = false; }, nullptr},
      {"word for recognition", "ocr_enabled: gern\n", nullptr, "true or false for ocr_enabled"},
      {"languages", "ocr_languages: [eng, deu_latf]\n", [](Config& c) { c.OcrLanguages = {"eng", "deu_latf"}; },
       nullptr},
      {"null keeps the languages", "ocr_languages:\n", [](Config&) {}, nullptr},
      {"no language", "ocr_languages: []\n", nullptr, "line 1: ocr_languages needs at least one language"},
      {"language as a path", "ocr_languages:\n  - eng\n  - ../../tmp/x\n", nullptr,
       "line 3: \"../../tmp/x\" is not a language name"},
      {"languages joined", "ocr_languages: [deu+eng]\n", nullptr, "is not a language name"},
      {"language with a digit first", "ocr_languages: [1eng]\n", nullptr, "is not a language name"},
      {"empty language", "ocr_languages: [\"\"]\n", nullptr, "is not a language name"},
      {"language too long", "ocr_languages: [abcdefghijabcdefghijabcdefghijabc]\n", nullptr,
       "is not a language name"},
      {"language as a list", "ocr_languages: eng\n", nullptr, "as a list of texts for ocr_languages"},
  };
  for (const auto& c : cases) {
    auto got = Decode(c.file);
    // Error cases only check that the given words occur in the message and skip the comparison
    // with a record.
    if (c.error != nullptr) {
      ASSERT_FALSE(got) << c.name;
      EXPECT_NE(got.error().text().find(c.error), std::string::npos) << c.name << ": " << got.error().text();
      continue;
    }
    ASSERT_TRUE(got) << c.name << ": " << got.error().text();
    Config want = Default();
    c.want(want);
    EXPECT_EQ(*got, want) << c.name;
  }
}

// Encode checks the entries of the exclusion lists too, and refuses the whole record when any of
// them is not valid UTF-8.
TEST(Save, InvalidUtf8InAnExclusionIsAnEncodingError) {
  Config c = Default();
  c.ExcludeTitles = {"ok", "bad\xff"};
  auto text = Encode(c);
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().text().find("UTF-8"), std::string::npos);
}

TEST(Save, InvalidUtf8TextIsAnEncodingError) {
  TempDir dir;
  Config c = Default();
  c.OutputDir = "bad\xff";
  auto st = Save(dir.file("config.yaml"), c);
  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("UTF-8"), std::string::npos);
  // The encoding error comes before anything is written, so not even an empty config file appears.
  EXPECT_FALSE(std::filesystem::exists(dir.file("config.yaml")));
}

// Keys are matched case-sensitively, so Interval_Seconds is an unknown key and ignored like foo. A
// null scalar keeps its default, while a null list becomes empty, and a YAML 1.1 word such as no
// is a boolean. 3.0 is taken as a whole number, and a bare 17:30 or 2024 is taken as text where
// the field is text. CRLF endings, comments, a leading byte-order mark and document markers are
// skipped.
TEST(Load, LenientRules) {
  struct Case {
    const char* name;
    const char* file;
    void (*want)(Config&);  // changes from the defaults
  };
  const Case cases[] = {
      {"only the interval", "interval_seconds: 10\n", [](Config& c) { c.IntervalSeconds = 10; }},
      {"list replaces default", "schedule_days:\n  - 0\n  - 6\n", [](Config& c) { c.ScheduleDays = {0, 6}; }},
      {"flow list", "monitors: [1, 0]\n", [](Config& c) { c.Monitors = {1, 0}; }},
      {"unknown key ignored", "foo: bar\njpeg_quality: 80\n", [](Config& c) { c.JpegQuality = 80; }},
      {"keys are case-sensitive", "Interval_Seconds: 9\n", [](Config&) {}},
      {"empty value keeps default", "interval_seconds:\noutput_dir: ~\n", [](Config&) {}},
      {"empty value empties a list", "schedule_days:\n", [](Config& c) { c.ScheduleDays = {}; }},
      {"null list", "schedule_days: null\n", [](Config& c) { c.ScheduleDays = {}; }},
      {"empty file", "", [](Config&) {}},
      {"comments only", "# nothing here\n   # still nothing\n", [](Config&) {}},
      {"reals read back", "change_threshold: 4\nscale_factor: 1e-05\n", [](Config& c) { c.ScaleFactor = 1e-05; }},
      {"whole real into integer", "interval_seconds: 3.0\n", [](Config& c) { c.IntervalSeconds = 3; }},
      {"quoted time", "schedule_to: \"17:30\"\n", [](Config& c) { c.ScheduleTo = "17:30"; }},
      {"plain time is a text", "schedule_to: 17:30\n", [](Config& c) { c.ScheduleTo = "17:30"; }},
      {"number as text", "output_dir: 2024\n", [](Config& c) { c.OutputDir = "2024"; }},
      {"yes for a flag", "stitch_monitors: no\n", [](Config& c) { c.StitchMonitors = false; }},
      {"comments and CRLF", "# c\r\ninterval_seconds: 7 # seven\r\n", [](Config& c) { c.IntervalSeconds = 7; }},
      {"byte-order mark", "\xef\xbb\xbfjpeg_quality: 90\n", [](Config& c) { c.JpegQuality = 90; }},
      {"document marker", "---\njpeg_quality: 91\n...\n", [](Config& c) { c.JpegQuality = 91; }},
  };
  for (const auto& c : cases) {
    Config want = Default();
    c.want(want);
    auto got = Decode(c.file);
    ASSERT_TRUE(got) << c.name << ": " << got.error().text();
    EXPECT_EQ(*got, want) << c.name;
  }
}

// Every syntax and type error has kind Invalid, and the messages begin with yaml: and the line. A
// quoted "5" is text and not a number, 2.5 has a fraction, and twenty nines exceed the int64
// range. A repeated key names both lines, even with an unknown key between them.
TEST(Load, Errors) {
  struct Case {
    const char* name;
    const char* file;
    const char* wantText;
  };
  const Case cases[] = {
      {"word for an integer", "interval_seconds: abc\n", "yaml: line 1: cannot read \"abc\" as a whole number"},
      {"quoted number for an integer", "interval_seconds: \"5\"\n", "as a whole number for interval_seconds"},
      {"fraction for an integer", "jpeg_quality: 2.5\n", "as a whole number for jpeg_quality"},
      {"overflow", "retention_days: 99999999999999999999\n", "as a whole number"},
      {"word for a flag", "stitch_monitors: maybe\n", "as true or false"},
      {"list for a text", "output_dir: [a]\n", "cannot read a list as text"},
      {"scalar for a list", "monitors: 1\n", "as a list of whole numbers"},
      {"word in a list", "schedule_days:\n  - 1\n  - mon\n", "line 3: cannot read \"mon\" as a whole number"},
      {"repeated key", "jpeg_quality: 10\nfoo: 1\njpeg_quality: 20\n",
       "yaml: line 3: mapping key \"jpeg_quality\" already defined at line 1"},
      {"syntax", "interval_seconds: [1,\n", "yaml: line"},
      {"bad indentation", "a:\n  b: 1\n c: 2\n", "yaml: line"},
      {"not a mapping", "- 1\n- 2\n", "must map keys to values"},
      {"scalar document", "hello\n", "must map keys to values"},
  };
  for (const auto& c : cases) {
    auto got = Decode(c.file);
    ASSERT_FALSE(got) << c.name;
    EXPECT_NE(got.error().text().find(c.wantText), std::string::npos) << c.name << ": " << got.error().text();
    EXPECT_EQ(got.error().kind(), ErrorKind::Invalid) << c.name;
  }
}

TEST(Load, RepeatedKeyStillReportsAfterTheFirstOccurrenceCounts) {
  // The first interval_seconds is a known key whose value is taken, and the second must still be
  // refused.
  auto got = Decode("interval_seconds: 3\ninterval_seconds: 4\n");
  ASSERT_FALSE(got);
}

TEST(Load, ReadErrorsKeepTheirKind) {
  TempDir dir;
  auto missing = Load(dir.file("nope.yaml"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::NotFound));
  // The missing file keeps NotFound from the file layer, and the message names the path.
  EXPECT_NE(missing.error().text().find("nope.yaml"), std::string::npos);

  // Loading a directory fails, but with some kind other than NotFound.
  auto isDir = Load(dir.path().string());
  ASSERT_FALSE(isDir);
  EXPECT_FALSE(isDir.error().is(ErrorKind::NotFound)) << isDir.error().text();
}

// Random records with random texts: whatever Save writes, Load reads back.
TEST(RoundTrip, LoadOfSaveGivesTheRecordBack) {
  // A fixed seed makes a failing record reproducible from run to run.
  std::mt19937_64 rng(20261216);
  auto pick = [&](int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng); };
  // The fragments are ones YAML treats specially: indicators, comment and mapping separators,
  // boolean and null words, number and time shapes and document markers. Control characters, NUL,
  // a byte-order mark, C1 controls, the line separator and multibyte letters are included too.
  // Each text joins zero to six of them at random.
  const std::vector<std::string> pieces = {
      "a", "Z", "0", "9", " ", ":", ": ", "#", " #", "-", "- ", "?", ",", "[", "]", "{", "}", "&", "*", "!", "|",
      ">", "'", "\"", "%", "@", "`", "\\", "\n", "\t", "\r", "~", "null", "true", "No", "ON", "08:00", "1e3",
      ".5", "0x1F", "+1", ".inf", "=", "<<", "---", "...", "\xc3\xa4", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xc2\x85", "\xe2\x80\xa8", "\xef\xbb\xbf", std::string(1, '\0'), "\x01", "\x7f", "\xc2\x9f"};
  auto text = [&] {
    std::string s;
    const int64_t n = pick(0, 6);
    for (int64_t i = 0; i < n; ++i) s += pieces[static_cast<size_t>(pick(0, pieces.size() - 1))];
    return s;
  };
  // Values come from four sources: multiples of 1/8 in [-125, 125], a whole number up to 2^30
  // scaled by a power of two from -80 to 80, and a uniform value within one million. The fourth is
  // random bits whose mask keeps the sign bit clear and the exponent below all ones, giving finite
  // non-negative values.
  auto real = [&] {
    switch (pick(0, 3)) {
      case 0: return static_cast<double>(pick(-1000, 1000)) / 8;
      case 1: return std::ldexp(static_cast<double>(pick(1, 1 << 30)), static_cast<int>(pick(-80, 80)));
      case 2: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
      default: return std::bit_cast<double>(rng() & 0x7fefffffffffffffULL);  // any finite bit pattern
    }
  };
  auto list = [&] {
    // Lists have zero to four elements, half small values and half the full 64-bit range, so long
    // and negative numbers are covered.
    std::vector<int64_t> v(static_cast<size_t>(pick(0, 4)));
    for (auto& x : v) x = pick(0, 1) ? pick(-10, 10) : static_cast<int64_t>(rng());
    return v;
  };
  // The fields take extreme and random values, such as the whole int64 range for the interval and
  // the idle timeout.
  for (int i = 0; i < 3000; ++i) {
    Config c;
    c.IntervalSeconds = static_cast<int64_t>(rng());
    c.OutputDir = text();
    c.JpegQuality = pick(-5, 105);
    c.Monitors = list();
    c.ChangeThreshold = real();
    c.StitchMonitors = pick(0, 1) != 0;
    c.ScaleFactor = real();
    c.IdleTimeoutMinutes = pick(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    c.RetentionDays = pick(-1, 400);
    c.ScheduleEnabled = pick(0, 1) != 0;
    c.ScheduleDays = list();
    c.ScheduleFrom = text();
    c.ScheduleTo = text();
    c.OcrEnabled = pick(0, 1) != 0;
    // At least one language is added because Decode refuses an empty language list.
    for (int64_t n = pick(1, 3); n > 0; --n) c.OcrLanguages.push_back(pick(0, 1) ? "deu" : "chi_sim");
    auto enc = Encode(c);
    ASSERT_TRUE(enc);
    auto back = Decode(*enc);
    ASSERT_TRUE(back) << back.error().text() << "\n" << *enc;
    ASSERT_EQ(*back, c) << *enc;
  }
}

// The old file's mode is changed to 0640 first, so the test can tell whether Save keeps an
// existing mode or imposes its own.
TEST(Save, FailedWriteLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string p = dir.file("config.yaml");
  ASSERT_TRUE(Save(p, Default()));
  ::chmod(p.c_str(), 0640);

  Config big = Default();
  big.OutputDir = std::string(4096, 'x');
  // A file-size limit makes the write fail half-way, as a full disk would.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  // SIGXFSZ is ignored so that exceeding the limit makes the write return an error instead of
  // ending the process.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // 1024 bytes is well below the output path of 4096 characters, so the write stops part way.
  small.rlim_cur = 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds only for this one call; it and the handler are restored before any assertion,
  // so a failed assertion cannot leave them in force for later tests.
  auto st = Save(p, big);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  ASSERT_FALSE(st);
  EXPECT_NE(st.error().text().find("write"), std::string::npos) << st.error().text();
  // The old file still holds the default text, so the failed replacement never truncated it in
  // place.
  EXPECT_EQ(TempDir::read(p), kDefaultFile);
  // No temporary file is left behind, and the old file kept its mode.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // Without the limit the same record saves, and the file keeps mode 0640 and reads back the long
  // path.
  ASSERT_TRUE(Save(p, big));
  struct stat s {};
  ::stat(p.c_str(), &s);
  EXPECT_EQ(s.st_mode & 0777, 0640u);
  EXPECT_EQ(Load(p)->OutputDir, big.OutputDir);
}

TEST(Save, MissingDirectoryIsAnError) {
  TempDir dir;
  // Save does not create missing directories, and the error keeps the kind NotFound.
  auto st = Save(dir.file("no/such/dir/config.yaml"), Default());
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().is(ErrorKind::NotFound)) << st.error().text();
}

}  // namespace
}  // namespace kestrune::config
