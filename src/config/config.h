// The configuration record, its built-in defaults, and the YAML file that
// holds it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace kestrune::config {

struct Config {
  int64_t IntervalSeconds = 0;
  std::string OutputDir;
  int64_t JpegQuality = 0;
  std::vector<int64_t> Monitors;
  double ChangeThreshold = 0;
  bool StitchMonitors = false;
  double ScaleFactor = 0;
  int64_t IdleTimeoutMinutes = 0;
  int64_t RetentionDays = 0;
  bool ScheduleEnabled = false;
  std::vector<int64_t> ScheduleDays;
  std::string ScheduleFrom;
  std::string ScheduleTo;
  // Kept out of the recording; written to the file only when not default.
  std::vector<std::string> ExcludeProcesses;
  std::vector<std::string> ExcludeTitles;
  bool ExcludePrivateWindows = false;
  double StorageLimitGB = 0;  // 2^30 bytes; 0 or less: no limit
  // Text recognition of stored shots; the languages by the names of their
  // data files ("deu" for deu.traineddata), tried together.
  bool OcrEnabled = false;
  std::vector<std::string> OcrLanguages;

  bool operator==(const Config&) const = default;
};

// A language name as the recognition takes it: a letter, then letters,
// digits or '_' (the name of a data file, never a path), up to 32 bytes.
bool ValidOcrLanguage(std::string_view name);

// Files larger than this are refused unread.
inline constexpr int64_t kMaxFileBytes = 1 << 20;

Config Default();

// The defaults overlaid with what the file holds. A read error is returned
// unchanged (kind NotFound for a missing file); decode errors start "yaml: ".
Result<Config> Load(const std::string& path);

// The same rules on text already in memory.
Result<Config> Decode(std::string_view text);

// The record in the fixed 18-plus-line layout; the exclusion, storage and
// recognition keys follow only where they differ from their defaults, so a default
// record is still the 18 lines. Fails only for a text field
// that is not valid UTF-8.
Result<std::string> Encode(const Config& c);

// Writes the record to the path through a temporary file beside it that is
// renamed over the old one, so a failed write never leaves a truncated file.
Status Save(const std::string& path, const Config& c);

}  // namespace kestrune::config
