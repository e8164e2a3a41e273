// Start at login through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/kestrune.desktop (~/.config when unset).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "common/file.h"
#include "platform/autostart.h"

namespace kestrune::platform::autostart {

namespace {

std::string configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;  // a relative value is to be ignored
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config";
}

// A value in a desktop entry: backslashes and line ends escaped.
std::string entryValue(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

Result<std::string> ownExe() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(fmt::format("Programmpfad: {}", ec.message()));
  return p.string();
}

// Lines of a desktop entry that switch it off.
bool switchedOff(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    std::erase(line, ' ');
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

void EnterStartDirectory() {}

std::string Where() { return configHome() + "/autostart/kestrune.desktop"; }

std::string Command(std::string_view exe) {
  // The characters a .desktop file's Exec key reserves.
  constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string arg;
  if (exe.find_first_of(reserved) == std::string_view::npos) {
    arg = exe;
  } else {
    arg = "\"";
    for (char c : exe) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') arg += '\\';
      arg += c;
    }
    arg += '"';
  }
  // A literal percent sign is doubled; then the string escapes of the file.
  std::string out;
  for (char c : arg) {
    out += c;
    if (c == '%') out += '%';
  }
  return entryValue(out);
}

Result<bool> Enabled() {
  auto text = file::ReadAll(Where(), 1 << 20);
  if (!text) {
    if (text.error().kind() == ErrorKind::NotFound) return false;
    return std::unexpected(text.error());
  }
  return !switchedOff(*text);
}

Status Set(bool on) {
  const std::string path = Where();
  if (!on) return file::Remove(path);
  auto exe = ownExe();
  if (!exe) return std::unexpected(exe.error());
  std::error_code ec;
  const auto cwd = std::filesystem::current_path(ec);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (ec) return fail(fmt::format("{} anlegen: {}", std::filesystem::path(path).parent_path().string(), ec.message()));
  // Path: config.yaml and the recordings are found relative to the working
  // directory, which a login start would otherwise set to the home folder.
  std::string entry = "[Desktop Entry]\nType=Application\nName=Kestrune\n"
                      "Comment=Bildschirmaufnahmen im Hintergrund\n"
                      "Exec=" + Command(*exe) + "\n";
  if (!cwd.empty()) entry += "Path=" + entryValue(cwd.string()) + "\n";
  entry += "Icon=kestrune\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
  return file::ReplaceAtomically(path, entry);
}

}  // namespace kestrune::platform::autostart
