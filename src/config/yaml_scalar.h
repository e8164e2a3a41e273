// How plain YAML scalars read (numbers, booleans, null) and how texts and
// reals are written so that they read back unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::config {

bool isNullScalar(std::string_view s);
std::optional<int64_t> parseInt(std::string_view s);
std::optional<double> parseReal(std::string_view s);
std::optional<bool> parseBool(std::string_view s);

// Shortest text that reads back as the same number: 4, 2.5, 1e-05, .inf.
std::string formatReal(double d);

// True when a plain scalar of this text would read back as something else.
bool needsQuotes(std::string_view s);
// The text as a YAML scalar: plain where that is safe, else double-quoted.
// The text must be valid UTF-8.
std::string formatText(std::string_view s);

}  // namespace kestrune::config
