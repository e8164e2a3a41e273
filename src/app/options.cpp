#include "app/options.h"

#include <charconv>

#include <fmt/format.h>

#include "config/config.h"

namespace kestrune::app {

namespace {

Result<int64_t> parseWhole(std::string_view name, std::string_view v) {
  int64_t n = 0;
  const char* first = v.data();
  if (!v.empty() && v.front() == '+') ++first;
  auto [end, ec] = std::from_chars(first, v.data() + v.size(), n);
  if (v.empty() || first == v.data() + v.size() || ec != std::errc() || end != v.data() + v.size()) {
    return fail(fmt::format("ungueltiger Wert \"{}\" fuer Option -{}: keine ganze Zahl", v, name), ErrorKind::Invalid);
  }
  return n;
}

}  // namespace

Result<Options> ParseOptions(std::span<const std::string_view> args) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      return fail(fmt::format("unerwartetes Argument: {}", a), ErrorKind::Invalid);
    }
    std::string_view name = a.substr(1);
    std::string_view value;
    bool joined = false;
    if (size_t eq = name.find('='); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      joined = true;
    }
    if (name == "h" || name == "help") {
      if (joined) return fail(fmt::format("Option -{} nimmt keinen Wert", name), ErrorKind::Invalid);
      o.help = true;
      continue;
    }
    if (name != "config" && name != "interval") {
      return fail(fmt::format("unbekannte Option: -{}", name), ErrorKind::Invalid);
    }
    if (!joined) {
      if (i + 1 >= args.size()) return fail(fmt::format("Option braucht einen Wert: -{}", name), ErrorKind::Invalid);
      value = args[++i];
    }
    if (name == "config") {
      o.configPath = std::string(value);
    } else {
      auto n = parseWhole(name, value);
      if (!n) return std::unexpected(n.error());
      if (*n > config::kMaxIntervalSeconds) {
        return fail(fmt::format("ungueltiger Wert \"{}\" fuer Option -{}: hoechstens {} Sekunden", value, name,
                                config::kMaxIntervalSeconds),
                    ErrorKind::Invalid);
      }
      o.interval = *n;
    }
  }
  return o;
}

std::string Usage() {
  return "Aufruf: kestrune [Optionen]\n"
         "  -config Pfad\n"
         "        Pfad zur Konfigurationsdatei (Vorgabe \"config.yaml\")\n"
         "  -interval Sekunden\n"
         "        Intervall in Sekunden (ueberschreibt config)\n"
         "  -h, -help\n"
         "        diese Hilfe\n";
}

}  // namespace kestrune::app
