#include "config/yaml_scalar.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "common/text.h"

namespace kestrune::config {

namespace {

bool oneOf(std::string_view s, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (s == w) return true;
  }
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits of the given base with optional single underscores between them.
std::optional<uint64_t> parseDigits(std::string_view s, int base) {
  if (s.empty() || s.front() == '_' || s.back() == '_') return std::nullopt;
  std::string clean;
  for (char c : s) {
    if (c != '_') clean += c;
  }
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), v, base);
  if (ec != std::errc() || p != clean.data() + clean.size()) return std::nullopt;
  return v;
}

}  // namespace

bool isNullScalar(std::string_view s) { return oneOf(s, {"", "~", "null", "Null", "NULL"}); }

namespace {

// Whole numbers only: decimal, 0x, 0o, 0b, with a sign and single underscores.
std::optional<int64_t> parseWhole(std::string_view s) {
  bool neg = false;
  std::string_view body = s;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    neg = body.front() == '-';
    body.remove_prefix(1);
  }
  std::optional<uint64_t> mag;
  const bool prefixed = body.size() > 2 && body[0] == '0';
  if (prefixed && (body[1] == 'x' || body[1] == 'X')) {
    mag = parseDigits(body.substr(2), 16);
  } else if (prefixed && (body[1] == 'o' || body[1] == 'O')) {
    mag = parseDigits(body.substr(2), 8);
  } else if (prefixed && (body[1] == 'b' || body[1] == 'B')) {
    mag = parseDigits(body.substr(2), 2);
  } else if (!body.empty() && isDigit(body[0])) {
    mag = parseDigits(body, 10);
  }
  if (!mag) return std::nullopt;
  constexpr uint64_t maxPos = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (neg) {
    if (*mag > maxPos + 1) return std::nullopt;
    return static_cast<int64_t>(0 - *mag);
  }
  if (*mag > maxPos) return std::nullopt;
  return static_cast<int64_t>(*mag);
}

// [-+]? ( \.[0-9]+ | [0-9]+ ( \.[0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool isDecimalReal(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t mant = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++mant;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++mant;
  }
  if (mant == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

}  // namespace

std::optional<int64_t> parseInt(std::string_view s) {
  if (auto v = parseWhole(s)) return v;
  // A real with no fraction fits an integer field too (2.0, 1e3).
  auto d = parseReal(s);
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d || *d < -9.2233720368547758e18 ||
      *d >= 9.2233720368547758e18) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*d);
}

std::optional<double> parseReal(std::string_view s) {
  if (oneOf(s, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return std::numeric_limits<double>::infinity();
  if (oneOf(s, {"-.inf", "-.Inf", "-.INF"})) return -std::numeric_limits<double>::infinity();
  if (oneOf(s, {".nan", ".NaN", ".NAN"})) return std::numeric_limits<double>::quiet_NaN();
  if (!isDecimalReal(s)) {
    if (auto v = parseWhole(s)) return static_cast<double>(*v);
    return std::nullopt;
  }
  std::string_view num = s;
  if (num.front() == '+') num.remove_prefix(1);
  double d = 0;
  auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
  if (p != num.data() + num.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Too large becomes infinity, too small zero, as strtod does.
    d = std::strtod(std::string(num).c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  return d;
}

std::optional<bool> parseBool(std::string_view s) {
  if (oneOf(s, {"true", "True", "TRUE", "yes", "Yes", "YES", "on", "On", "ON", "y", "Y"})) return true;
  if (oneOf(s, {"false", "False", "FALSE", "no", "No", "NO", "off", "Off", "OFF", "n", "N"})) return false;
  return std::nullopt;
}

std::string formatReal(double d) {
  if (std::isnan(d)) return ".nan";
  if (std::isinf(d)) return d > 0 ? ".inf" : "-.inf";
  // Shortest round-trip digits, then the %g layout with precision 6 deciding
  // between plain and exponent form.
  std::array<char, 64> buf{};
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<size_t>(end - buf.data()));
  const bool neg = sci.front() == '-';
  if (neg) sci.remove_prefix(1);
  const size_t ePos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, ePos)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  std::string_view expText = sci.substr(ePos + 1);
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exp);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = neg ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += fmt::format("e{}{:02}", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  const auto intLen = static_cast<size_t>(exp) + 1;
  if (digits.size() <= intLen) {
    out += digits;
    out.append(intLen - digits.size(), '0');
  } else {
    out.append(digits, 0, intLen);
    out += '.';
    out.append(digits, intLen);
  }
  return out;
}

bool needsQuotes(std::string_view s) {
  if (s.empty()) return true;
  if (isNullScalar(s) || parseBool(s) || oneOf(s, {"<<", "="})) return true;
  const char c0 = s.front();
  // Indicators that start something other than a plain scalar.
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(c0) != std::string_view::npos) return true;
  // Anything that may resolve as a number, a date or a base-60 value.
  if (isDigit(c0)) return true;
  if ((c0 == '+' || c0 == '.') && s.size() > 1 && (isDigit(s[1]) || s[1] == '.' || s[1] == 'i' || s[1] == 'I' ||
                                                 s[1] == 'n' || s[1] == 'N')) {
    return true;
  }
  if (c0 == ' ' || s.back() == ' ' || s.back() == ':') return true;
  if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos) return true;
  if (s.find_first_of("{}[],") != std::string_view::npos) return true;
  // Line breaks, tabs, controls and anything outside YAML's printable set.
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF ||
        cp == 0xFFFE || cp == 0xFFFF) {
      return true;
    }
    i += len;
  }
  return false;
}

std::string formatText(std::string_view s) {
  if (!needsQuotes(s)) return std::string(s);
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeUtf8(s, i, len);
    switch (cp) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      case 0x2028: out += "\\L"; break;
      case 0x2029: out += "\\P"; break;
      default:
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
          out += fmt::format("\\x{:02x}", cp);
        } else if (cp == 0xFEFF || cp == 0xFFFE || cp == 0xFFFF) {
          out += fmt::format("\\u{:04x}", cp);
        } else {
          out.append(s.substr(i, len));
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

}  // namespace kestrune::config
