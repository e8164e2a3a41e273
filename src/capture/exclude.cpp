#include "capture/exclude.h"

#include <array>

#include "common/text.h"

namespace kestrune::capture {

namespace {

constexpr std::string_view kExe = ".exe";

// Of a folded process name.
std::string_view withoutExe(std::string_view s) {
  if (s.ends_with(kExe)) s.remove_suffix(kExe.size());
  return s;
}

bool containsFolded(const std::string& foldedTitle, std::string_view part) {
  if (part.empty()) return false;
  return foldedTitle.find(FoldCase(part)) != std::string::npos;
}

bool processIs(std::string_view process, std::span<const std::string_view> names) {
  for (std::string_view n : names) {
    if (ProcessMatches(n, process)) return true;
  }
  return false;
}

// What each browser writes into a private window's title, English and
// German, as their localised window-title strings have it:
//   Firefox:  "Seite — Mozilla Firefox Private Browsing" (older releases
//             "(Private Browsing)"); German "(Privater Modus)".
//   Chrome, Chromium: "Seite - Google Chrome (Incognito)", German
//             "(Inkognito)".
//   Edge:     "Seite - [InPrivate] - Microsoft Edge", the same in German.
//   Brave, Opera, Vivaldi: Chromium's incognito title with their own word,
//             "Private" / "Privat"; the exact forms vary between releases.
// Those three are matched on the bare "Privat", which also covers "Private":
// a page title of such a browser holding the word is kept out too, the safe
// side to err on.
constexpr std::array<std::string_view, 3> kFirefoxProcesses = {"firefox", "firefox-esr", "firefox-bin"};
constexpr std::array<std::string_view, 2> kFirefoxMarkers = {"Private Browsing", "Privater Modus"};
constexpr std::array<std::string_view, 5> kChromeProcesses = {"chrome", "google-chrome", "chromium",
                                                              "chromium-browser", "google-chrome-stable"};
constexpr std::array<std::string_view, 2> kChromeMarkers = {"Incognito", "Inkognito"};
constexpr std::array<std::string_view, 2> kEdgeProcesses = {"msedge", "microsoft-edge"};
constexpr std::array<std::string_view, 1> kEdgeMarkers = {"InPrivate"};
constexpr std::array<std::string_view, 2> kBraveProcesses = {"brave", "brave-browser"};
constexpr std::array<std::string_view, 1> kPrivat = {"Privat"};
constexpr std::array<std::string_view, 1> kOperaProcesses = {"opera"};
constexpr std::array<std::string_view, 2> kVivaldiProcesses = {"vivaldi", "vivaldi-bin"};

constexpr std::array<PrivateMarkers, 6> kBrowsers = {{
    {"Firefox", kFirefoxProcesses, kFirefoxMarkers},
    {"Chrome/Chromium", kChromeProcesses, kChromeMarkers},
    {"Edge", kEdgeProcesses, kEdgeMarkers},
    {"Brave", kBraveProcesses, kPrivat},
    {"Opera", kOperaProcesses, kPrivat},
    {"Vivaldi", kVivaldiProcesses, kPrivat},
}};

}  // namespace

bool ProcessMatches(std::string_view entry, std::string_view process) {
  if (entry.empty() || process.empty()) return false;
  const std::string e = FoldCase(entry);
  const std::string p = FoldCase(process);
  return withoutExe(e) == withoutExe(p);
}

bool TitleContains(std::string_view title, std::string_view part) { return containsFolded(FoldCase(title), part); }

std::span<const PrivateMarkers> PrivateWindowMarkers() { return kBrowsers; }

namespace {

bool hasMarker(std::string_view title, std::string_view process) {
  if (title.empty()) return false;
  const std::string folded = FoldCase(title);
  for (const PrivateMarkers& b : kBrowsers) {
    if (!process.empty() && !processIs(process, b.processes)) continue;
    for (std::string_view m : b.markers) {
      if (containsFolded(folded, m)) return true;
    }
  }
  return false;
}

}  // namespace

bool IsPrivateWindow(const platform::WindowInfo& w) {
  return hasMarker(w.title, w.process) || hasMarker(w.accessibleTitle, w.process);
}

bool NeedsAccessibleTitle(const platform::WindowInfo& w) {
  if (w.process.empty() || hasMarker(w.title, w.process)) return false;
  for (const PrivateMarkers& b : kBrowsers) {
    if (b.browser != "Firefox" && processIs(w.process, b.processes)) return true;  // Firefox marks its titles
  }
  return false;
}

std::optional<std::string> Exclusion(const config::Config& c, const platform::WindowInfo& w) {
  for (const std::string& p : c.ExcludeProcesses) {
    if (ProcessMatches(p, w.process)) return w.process;
  }
  if (!c.ExcludeTitles.empty() && !w.title.empty()) {
    const std::string title = FoldCase(w.title);
    for (const std::string& part : c.ExcludeTitles) {
      if (containsFolded(title, part)) return std::string("Fenstertitel");
    }
  }
  if (c.ExcludePrivateWindows && IsPrivateWindow(w)) return w.process.empty() ? "Privates Fenster" : w.process;
  return std::nullopt;
}

}  // namespace kestrune::capture
