// Which foreground windows are kept out of the recording: processes and
// title parts the user listed, and the private windows of the common
// browsers.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/config.h"
#include "platform/desktop.h"

namespace kestrune::capture {

// A process listed as "KeePassXC" or "keepassxc.exe" matches the process
// "keepassxc.exe" and "KeePassXC": compared without case, with or without
// ".exe" on either side. An empty entry matches nothing.
bool ProcessMatches(std::string_view entry, std::string_view process);

// The title contains the part, compared with Unicode simple case folding.
// An empty part matches nothing.
bool TitleContains(std::string_view title, std::string_view part);

// One browser's private windows: the process names it runs under (on
// Linux and Windows) and what it puts into the titles of those windows
// (English and German).
struct PrivateMarkers {
  std::string_view browser;
  std::span<const std::string_view> processes;
  std::span<const std::string_view> markers;
};
std::span<const PrivateMarkers> PrivateWindowMarkers();

// True when the window is a browser's private window: its title, or the
// name it has for assistive technology, holds a marker of the browser whose
// process it is. A window whose process is unknown (a sandboxed browser
// reports a process id of its own namespace) is judged by every browser's
// markers.
bool IsPrivateWindow(const platform::WindowInfo& w);

// Whether the window's accessible name is worth asking for: a window of a
// Chromium-based browser whose title holds no marker (Chromium on Linux
// marks an incognito window only in its accessible name).
bool NeedsAccessibleTitle(const platform::WindowInfo& w);

// Why the window must not be recorded: the text for the log line
// "Ausgeschlossen: %s" (the process name, or "Fenstertitel" when a title
// part matched, so that no title reaches the log), or nothing.
std::optional<std::string> Exclusion(const config::Config& c, const platform::WindowInfo& w);

}  // namespace kestrune::capture
