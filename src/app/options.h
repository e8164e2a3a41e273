// The command line: -config and -interval, each followed by its value as the
// next argument or joined with "=", and -h/-help.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

namespace kestrune::app {

struct Options {
  std::string configPath = "config.yaml";
  int64_t interval = 0;  // 0: no override
  bool help = false;
};

// Parses everything after the program name. Fails (kind Invalid) on an
// unknown option, a missing value or a value that is not a whole number.
Result<Options> ParseOptions(std::span<const std::string_view> args);

// The usage listing of both options, ending in a line feed.
std::string Usage();

}  // namespace kestrune::app
