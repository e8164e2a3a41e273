// Files written to break the reader: each gives a record or a clear error,
// never a crash or a hang.
#include <gtest/gtest.h>

#include "config/config.h"
#include "support/temp_dir.h"

namespace kestrune::config {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(Hostile, OversizedFileIsRefusedUnread) {
  TempDir dir;
  const std::string p = dir.write("big.yaml", "interval_seconds: 3\n" + std::string(kMaxFileBytes, '#'));
  auto got = Load(p);
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().text().find("larger than 1048576 bytes"), std::string::npos) << got.error().text();
}

TEST(Hostile, EachGivesARecordOrAClearError) {
  struct Case {
    const char* name;
    std::string file;
  };
  const Case cases[] = {
      {"deep flow nesting", "monitors: " + repeat("[", 100000) + repeat("]", 100000) + "\n"},
      {"deep block nesting", [] {
         std::string s;
         for (int i = 0; i < 1400; ++i) s += std::string(static_cast<size_t>(i), ' ') + "k:\n";
         return s;
       }()},
      {"deep mapping value", "output_dir: " + repeat("{a: ", 50000) + "1" + repeat("}", 50000) + "\n"},
      {"alias bomb", [] {
         std::string s = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
         for (int i = 1; i < 30; ++i) {
           s += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
           for (int k = 0; k < 10; ++k) s += std::string(k ? ", " : "") + "*a" + std::to_string(i - 1);
           s += "]\n";
         }
         return s + "monitors: *a29\nschedule_days: *a29\noutput_dir: *a29\n";
       }()},
      {"alias as a value", "base: &b 7\ninterval_seconds: *b\n"},
      {"undefined alias", "interval_seconds: *nope\n"},
      {"huge scalar", "output_dir: " + std::string(kMaxFileBytes - 20, 'x') + "\n"},
      {"huge quoted scalar", "output_dir: \"" + std::string(900000, 'y') + "\"\n"},
      {"NUL bytes", std::string("interval_seconds: 4\0\0\noutput_dir: a\0b\n", 38)},
      {"only NUL", std::string(64, '\0')},
      {"byte-order mark twice", "\xef\xbb\xbf\xef\xbb\xbfinterval_seconds: 4\n"},
      {"UTF-16 byte-order mark", "\xff\xfei\0n\0t\0"},
      {"CRLF and CR", "interval_seconds: 4\r\noutput_dir: x\rjpeg_quality: 3\r\n"},
      {"invalid UTF-8", "output_dir: \xff\xfe\xc0\n"},
      {"many documents", "interval_seconds: 1\n---\ninterval_seconds: 2\n"},
      {"tags", "interval_seconds: !!str 5\nmonitors: !!set {1, 2}\n"},
      {"complex key", "? [a, b]\n: 1\ninterval_seconds: 3\n"},
      {"many keys", repeat("k: 1\n", 100000)},
      {"long list", "monitors:\n" + repeat("  - 1\n", 100000)},
      {"directive", "%YAML 1.2\n%TAG ! tag:x,2000:\n---\ninterval_seconds: 5\n"},
      {"tab indentation", "monitors:\n\t- 1\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string p = dir.write("hostile.yaml", c.file);
    auto got = Load(p);
    if (!got) {
      EXPECT_FALSE(got.error().text().empty()) << c.name;
      EXPECT_EQ(got.error().text().rfind("yaml: ", 0), 0u) << c.name << ": " << got.error().text();
    }
    SUCCEED() << c.name << ": " << (got ? "record" : got.error().text());
  }
}

}  // namespace
}  // namespace kestrune::config
