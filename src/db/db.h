// The screenshot database: one process-wide SQLite handle with one
// connection; every statement of every thread runs on it one after another.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/timefmt.h"

namespace kestrune::db {

inline constexpr const char* kFileName = "recorder.db";

struct Screenshot {
  int64_t ID = 0;
  std::string SessionName;
  TimePoint CapturedAt;  // millisecond precision; format with the local-time helpers
  std::string WindowTitle;
  std::string ProcessName;
  int64_t MonitorCount = 0;
  int64_t Width = 0;
  int64_t Height = 0;
};

struct ProcessStat {
  std::string ProcessName;
  int64_t Count = 0;
};

struct Totals {
  int64_t Count = 0;
  int64_t Bytes = 0;
};

// Creates the output directory (0700) and opens or creates recorder.db in it.
Status Open(const std::string& outputDir);
// The new session's row id. A taken name fails with kind AlreadyExists.
Result<int64_t> NewSession(const std::string& name);
Status Insert(int64_t sessionId, TimePoint capturedAt, const std::string& windowTitle,
              const std::string& processName, int64_t monitorCount, int64_t width, int64_t height,
              std::span<const uint8_t> jpeg);
Result<std::vector<Screenshot>> List();
Result<std::vector<Screenshot>> ListFiltered(const std::string& search);
// The rows ListFiltered would return, handed one at a time to the visitor
// instead of kept (a long list in a compact form of the caller's own). The
// record is reused: copy what is kept.
using ListVisitor = std::function<void(const Screenshot&)>;
Status ListEach(const std::string& search, const ListVisitor& visit);
// Fails with kind NoRows when no row has the id.
Result<std::vector<uint8_t>> LoadJPEG(int64_t id);
Result<std::vector<ProcessStat>> ProcessStats(TimePoint since);
Result<Totals> Stats();
void Close();

}  // namespace kestrune::db
