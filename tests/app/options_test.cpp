/*
 * Checks the command-line parser with table-driven cases: each accepted argument list must give
 * the expected config path, interval and help flag, and each refused list must fail as
 * ErrorKind::Invalid with a message that begins with the expected text. A last test checks that
 * the usage text names both options with their help lines and ends in a newline.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune::app {
namespace {

Result<Options> parse(std::vector<std::string_view> args) { return ParseOptions(args); }

TEST(Options, AcceptedForms) {
  // The first row, with no arguments, shows the defaults: path config.yaml, interval 0, help off.
  struct Case {
    std::vector<std::string_view> args;
    std::string config;
    int64_t interval;
    bool help;
  };
  // Rows cover both the "-name value" and "-name=value" forms; a value is taken even when it
  // starts with a dash, a repeated option keeps its last value, and -h or -help sets the flag
  // without stopping the scan, so later options still apply.
  const std::vector<Case> cases = {
      {{}, "config.yaml", 0, false},
      {{"-config", "other.yaml"}, "other.yaml", 0, false},
      {{"-config=/abs/c.yaml"}, "/abs/c.yaml", 0, false},
      {{"-config="}, "", 0, false},
      {{"-interval", "5"}, "config.yaml", 5, false},
      {{"-interval=7", "-config", "x.yaml"}, "x.yaml", 7, false},
      {{"-interval", "-3"}, "config.yaml", -3, false},  // the value may look like an option
      {{"-interval=+4"}, "config.yaml", 4, false},
      {{"-config", "-h"}, "-h", 0, false},
      {{"-interval", "1", "-interval", "9"}, "config.yaml", 9, false},  // the last one counts
      {{"-h"}, "config.yaml", 0, true},
      {{"-help", "-interval", "3"}, "config.yaml", 3, true},
  };
  for (const Case& c : cases) {
    auto o = parse(c.args);
    // ASSERT ends the loop at the first failing row, named by its first argument, or by nothing
    // for the empty list.
    ASSERT_TRUE(o) << (c.args.empty() ? "" : c.args[0]) << ": " << o.error().text();
    EXPECT_EQ(o->configPath, c.config);
    EXPECT_EQ(o->interval, c.interval);
    EXPECT_EQ(o->help, c.help);
  }
}

TEST(Options, RefusedForms) {
  struct Case {
    std::vector<std::string_view> args;
    std::string message;
  };
  // Both a value beyond int64 range and one within it but above 3153600000 seconds are refused,
  // with different message endings.
  const std::vector<Case> cases = {
      {{"-verbose"}, "unbekannte Option: -verbose"},
      {{"--config", "x"}, "unbekannte Option: --config"},
      {{"-conf=x"}, "unbekannte Option: -conf"},
      {{"-config"}, "Option braucht einen Wert: -config"},
      {{"-interval"}, "Option braucht einen Wert: -interval"},
      {{"-interval", "zwei"}, "ungueltiger Wert \"zwei\" fuer Option -interval: keine ganze Zahl"},
      {{"-interval=2.5"}, "ungueltiger Wert \"2.5\" fuer Option -interval: keine ganze Zahl"},
      {{"-interval="}, "ungueltiger Wert \"\" fuer Option -interval: keine ganze Zahl"},
      {{"-interval", "99999999999999999999"}, "ungueltiger Wert \"99999999999999999999\""},
      {{"-interval", "+"}, "ungueltiger Wert \"+\""},
      {{"-interval", "9223372036854775807"},
       "ungueltiger Wert \"9223372036854775807\" fuer Option -interval: hoechstens 3153600000 Sekunden"},
      {{"-h=1"}, "Option -h nimmt keinen Wert"},
      {{"config.yaml"}, "unerwartetes Argument: config.yaml"},
      {{"-"}, "unerwartetes Argument: -"},
  };
  for (const Case& c : cases) {
    auto o = parse(c.args);
    // Every row here has at least one argument, so args[0] exists.
    ASSERT_FALSE(o) << c.args[0];
    EXPECT_EQ(o.error().kind(), ErrorKind::Invalid);
    // rfind from position 0 can match only at the start, so the expected text is a prefix: the "+"
    // row checks just the leading part of its message.
    EXPECT_EQ(o.error().text().rfind(c.message, 0), 0u) << o.error().text();
  }
}

TEST(Options, UsageNamesBothOptionsWithTheirHelp) {
  std::string u = Usage();
  EXPECT_NE(u.find("-config"), std::string::npos);
  EXPECT_NE(u.find("Pfad zur Konfigurationsdatei"), std::string::npos);
  EXPECT_NE(u.find("-interval"), std::string::npos);
  EXPECT_NE(u.find("Intervall in Sekunden (ueberschreibt config)"), std::string::npos);
  EXPECT_EQ(u.back(), '\n');
}

}  // namespace
}  // namespace kestrune::app
