#include "ui/views/settings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "common/text.h"
#include "db/retention.h"
#include "eventlog/eventlog.h"
#include "platform/autostart.h"
#include "state/state.h"

namespace kestrune::ui {

bool allowedChar(char32_t c, const char* allowed) {
  if (allowed == nullptr) return true;
  for (const char* a = allowed; *a != 0; ++a) {
    if (static_cast<char32_t>(static_cast<unsigned char>(*a)) == c) return true;
  }
  return false;
}

std::string filterText(std::string_view text, const char* allowed) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    const int32_t cp = DecodeUtf8(text, i, len);
    if (cp == '\n' || cp == '\r') {
      if (allowedChar(' ', allowed)) out += ' ';
    } else if (allowed == nullptr || (cp >= 0 && allowedChar(static_cast<char32_t>(cp), allowed))) {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

namespace {

std::string printed(const char* format, double v) {
  // printf rounds an exact tie to the even digit: 4.25 shows as 4.2.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, v);
  return buf;
}

std::string joinDays(const std::vector<int64_t>& days) {
  std::string out;
  for (size_t i = 0; i < days.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(days[i]);
  }
  return out;
}

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A whole decimal integer with an optional sign, in 64 bits.
std::optional<int64_t> parseInt(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A finite decimal number; the editors let only digits and points in, and a
// value that is not finite would pass every range check below.
std::optional<double> parseFloat(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Reads an optional sign and digits from the front of s.
std::optional<int64_t> leadingInt(std::string_view& s) {
  size_t n = 0;
  if (n < s.size() && (s[n] == '+' || s[n] == '-')) ++n;
  const size_t digitsFrom = n;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  if (n == digitsFrom) return std::nullopt;
  auto v = parseInt(s.substr(0, n));
  s.remove_prefix(n);
  return v;
}

// Clean-ups started by saves; counted so that tests and quitting can wait
// for them, and kept so that they are joined.
std::mutex cleanupMu;
std::condition_variable cleanupDone;
int cleanupsRunning = 0;
std::vector<std::jthread> cleanupThreads;

void startCleanup(int64_t days) {
  // Threads of clean-ups that have ended are joined outside the lock: their
  // last step takes it.
  std::vector<std::jthread> ended;
  std::lock_guard lk(cleanupMu);
  if (cleanupsRunning == 0) ended = std::exchange(cleanupThreads, {});
  ++cleanupsRunning;
  cleanupThreads.emplace_back([days] {
    if (auto n = db::Cleanup(static_cast<int>(std::min<int64_t>(days, INT32_MAX))); !n) {
      eventlog::Add("Cleanup-Fehler: {}", n.error());
    }
    std::lock_guard lk(cleanupMu);
    --cleanupsRunning;
    cleanupDone.notify_all();
  });
}

// Every field the user can change, in one text.
std::string fingerprint(const settingsState& s) {
  return fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}\x1f{}", s.interval, s.quality,
                     s.threshold, s.outputDir, s.scaleFactor, s.idleTimeout, s.retentionDays, s.stitch,
                     s.scheduleEnabled, s.scheduleFrom, s.scheduleTo, s.scheduleDays, s.startAtLogin);
}

}  // namespace

settingsState settingsFrom(const config::Config& c) {
  settingsState s;
  s.interval = filterText(std::to_string(c.IntervalSeconds), filter::digits);
  s.quality = filterText(std::to_string(c.JpegQuality), filter::digits);
  s.threshold = filterText(printed("%.1f", c.ChangeThreshold), filter::decimal);
  s.outputDir = filterText(c.OutputDir, nullptr);
  s.scaleFactor = filterText(printed("%.2f", c.ScaleFactor), filter::decimal);
  s.idleTimeout = filterText(std::to_string(c.IdleTimeoutMinutes), filter::digits);
  s.retentionDays = filterText(std::to_string(c.RetentionDays), filter::digits);
  s.stitch = c.StitchMonitors;
  s.scheduleEnabled = c.ScheduleEnabled;
  s.scheduleFrom = filterText(c.ScheduleFrom, filter::clock);
  s.scheduleTo = filterText(c.ScheduleTo, filter::clock);
  s.scheduleDays = filterText(joinDays(c.ScheduleDays), filter::days);
  s.filled = fingerprint(s);
  return s;
}

settingsState newSettingsState() {
  settingsState s = settingsFrom(state::Config());
  if (auto on = platform::autostart::Enabled()) {
    s.startAtLogin = s.startAtLoginWas = *on;
  } else {
    s.errMsg = fmt::format("Autostart nicht lesbar: {}", on.error().text());
  }
  s.filled = fingerprint(s);
  return s;
}

bool settingsChanged(const settingsState& s) { return fingerprint(s) != s.filled; }

Status applyStartAtLogin(settingsState& s) {
  if (s.startAtLogin == s.startAtLoginWas) return {};
  if (auto st = platform::autostart::Set(s.startAtLogin); !st) {
    return failWrap("Autostart nicht geaendert", st.error());
  }
  s.startAtLoginWas = s.startAtLogin;
  return {};
}

bool validHHMM(std::string_view s) {
  auto h = leadingInt(s);
  if (!h || s.empty() || s.front() != ':') return false;
  s.remove_prefix(1);
  auto m = leadingInt(s);
  return m && *h >= 0 && *h <= 23 && *m >= 0 && *m <= 59;
}

Status applySettings(settingsState& s) {
  const auto interval = parseInt(trim(s.interval));
  if (!interval || *interval < 1) return fail("Intervall muss eine ganze Zahl >= 1 sein", ErrorKind::Invalid);
  const auto quality = parseInt(trim(s.quality));
  if (!quality || *quality < 1 || *quality > 100) {
    return fail("Qualitaet muss zwischen 1 und 100 liegen", ErrorKind::Invalid);
  }
  const auto threshold = parseFloat(trim(s.threshold));
  if (!threshold || *threshold < 0) return fail("Schwellwert muss >= 0 sein", ErrorKind::Invalid);
  const std::string outputDir(trim(s.outputDir));
  if (outputDir.empty()) return fail("Ausgabe-Verzeichnis darf nicht leer sein", ErrorKind::Invalid);
  const auto scale = parseFloat(trim(s.scaleFactor));
  if (!scale || *scale < 0.1 || *scale > 1.0) {
    return fail("Skalierungsfaktor muss zwischen 0.1 und 1.0 liegen", ErrorKind::Invalid);
  }
  const auto idle = parseInt(trim(s.idleTimeout));
  if (!idle || *idle < 0) return fail("Idle-Timeout muss >= 0 sein", ErrorKind::Invalid);
  const auto retention = parseInt(trim(s.retentionDays));
  if (!retention || *retention < 0) return fail("Aufbewahrungs-Tage muessen >= 0 sein", ErrorKind::Invalid);
  const std::string from(trim(s.scheduleFrom)), to(trim(s.scheduleTo));
  if (!validHHMM(from)) return fail("Zeitplan-Von muss Format HH:MM haben (z.B. 08:00)", ErrorKind::Invalid);
  if (!validHHMM(to)) return fail("Zeitplan-Bis muss Format HH:MM haben (z.B. 18:00)", ErrorKind::Invalid);
  std::vector<int64_t> days;
  std::string_view rest = trim(s.scheduleDays);
  for (;;) {
    const size_t comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    if (!piece.empty()) {
      const auto d = parseInt(piece);
      if (!d || *d < 0 || *d > 6) {
        return fail(fmt::format("Wochentag muss 0-6 sein (0=So): {}", Quote(piece)), ErrorKind::Invalid);
      }
      days.push_back(*d);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // Words typed as weekdays ("Mo,Di") leave only their commas: that is no
  // list, and a schedule without days would never record.
  if (days.empty() && (!trim(s.scheduleDays).empty() || s.scheduleEnabled)) {
    return fail("Wochentage muessen eine Liste von 0-6 sein (0=So, z.B. 1,2,3,4,5)", ErrorKind::Invalid);
  }

  config::Config c = state::Config();
  c.IntervalSeconds = *interval;
  c.JpegQuality = *quality;
  c.ChangeThreshold = *threshold;
  c.OutputDir = outputDir;
  c.ScaleFactor = *scale;
  c.StitchMonitors = s.stitch;
  c.IdleTimeoutMinutes = *idle;
  c.RetentionDays = *retention;
  c.ScheduleEnabled = s.scheduleEnabled;
  c.ScheduleFrom = from;
  c.ScheduleTo = to;
  c.ScheduleDays = std::move(days);
  if (auto st = state::CommitConfig(c); !st) return st;
  if (c.RetentionDays > 0) startCleanup(c.RetentionDays);
  return applyStartAtLogin(s);
}

void waitForSettingsCleanups() {
  std::vector<std::jthread> ended;
  std::unique_lock lk(cleanupMu);
  cleanupDone.wait(lk, [] { return cleanupsRunning == 0; });
  ended = std::exchange(cleanupThreads, {});
}

bool saveSettings(settingsState& s) {
  if (auto st = applySettings(s); !st) {
    s.errMsg = st.error().text();
    return false;
  }
  // Filled afresh: the saved values as the editors show them, no edits.
  s = newSettingsState();
  s.savedAt = std::chrono::steady_clock::now();
  return true;
}

void answerLeave(settingsState& s, LeaveAnswer a, const std::function<void()>& done) {
  if (a == LeaveAnswer::None) return;
  s.leave.open = false;
  if (a == LeaveAnswer::Discard) {
    s = newSettingsState();
    done();
  } else if (a == LeaveAnswer::Save && saveSettings(s)) {
    done();
  }
}

void formKeyPressed(settingsState& s, FormKey k, const std::function<void()>& done) {
  switch (k) {
    case FormKey::Save:
      if (s.leave.open) {
        answerLeave(s, LeaveAnswer::Save, done);
      } else {
        saveSettings(s);
      }
      break;
    case FormKey::Cancel:
      if (s.leave.open) {
        answerLeave(s, LeaveAnswer::Stay, done);
      } else {
        done();
      }
      break;
    case FormKey::None:
      break;
  }
}

}  // namespace kestrune::ui
