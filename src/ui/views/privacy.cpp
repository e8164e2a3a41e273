#include "ui/views/privacy.h"

#include <charconv>
#include <cmath>
#include <optional>

#include <fmt/format.h>

#include "common/text.h"
#include "db/retention.h"
#include "db/text.h"
#include "state/state.h"
#include "ui/views/settings.h"

namespace kestrune::ui {

namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<double> parseLimit(std::string_view s) {
  if (s.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::fixed);
  if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Every field the user can change, in one text.
std::string fingerprint(const privacyState& s) {
  return fmt::format("{}\x1f{}\x1f{}\x1f{}\x1f{}", s.processes, s.titles, s.privateWindows, s.storageLimit,
                     s.recognizeText);
}

}  // namespace

std::vector<std::string> entriesOf(std::string_view text) {
  std::vector<std::string> out;
  for (;;) {
    const size_t nl = text.find('\n');
    const std::string_view line = trimmed(text.substr(0, nl));
    if (!line.empty()) out.emplace_back(line);
    if (nl == std::string_view::npos) return out;
    text.remove_prefix(nl + 1);
  }
}

std::string linesOf(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) {
    // A line break inside an entry (a hand-edited file) would split it.
    for (char c : e) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
  }
  return out;
}

privacyState privacyFrom(const config::Config& c) {
  privacyState s;
  s.processes = linesOf(c.ExcludeProcesses);
  s.titles = linesOf(c.ExcludeTitles);
  s.privateWindows = c.ExcludePrivateWindows;
  s.recognizeText = c.OcrEnabled;
  s.storageLimit = filterText(fmt::format("{}", c.StorageLimitGB > 0 ? c.StorageLimitGB : 0.0), filter::decimal);
  s.foreground = state::LastForeground();
  s.filled = fingerprint(s);
  return s;
}

privacyState newPrivacyState() { return privacyFrom(state::Config()); }

bool privacyChanged(const privacyState& s) { return fingerprint(s) != s.filled; }

void followForeground(privacyState& s) { s.foreground = state::LastForeground(); }

std::string foregroundLine(const privacyState& s) {
  return "Aktuell im Vordergrund: " + (s.foreground.empty() ? std::string("-") : s.foreground);
}

bool addForeground(privacyState& s) {
  if (s.foreground.empty()) return false;
  std::vector<std::string> list = entriesOf(s.processes);
  for (const std::string& e : list) {
    if (FoldCase(e) == FoldCase(s.foreground)) return true;
  }
  list.push_back(s.foreground);
  s.processes = linesOf(list);
  return true;
}

Status applyPrivacy(privacyState& s) {
  const auto limit = parseLimit(trimmed(s.storageLimit));
  if (!limit || *limit < 0) return fail("Speicherlimit muss eine Zahl >= 0 sein (GB, 0 = aus)", ErrorKind::Invalid);
  for (const std::string& e : entriesOf(s.processes)) {
    if (!IsValidUtf8(e)) return fail(fmt::format("Programmname ungueltig: {}", Quote(e)), ErrorKind::Invalid);
  }
  for (const std::string& e : entriesOf(s.titles)) {
    if (!IsValidUtf8(e)) return fail(fmt::format("Fenstertitel ungueltig: {}", Quote(e)), ErrorKind::Invalid);
  }

  config::Config c = state::Config();
  c.ExcludeProcesses = entriesOf(s.processes);
  c.ExcludeTitles = entriesOf(s.titles);
  c.ExcludePrivateWindows = s.privateWindows;
  c.StorageLimitGB = *limit;
  c.OcrEnabled = s.recognizeText;
  return state::CommitConfig(c);
}

void deleteRecognizedText(privacyState& s) {
  if (auto st = db::DeleteAllText(); !st) {
    s.textMsg = "Fehler: " + st.error().text();
    s.textMsgErr = true;
    return;
  }
  s.textMsg = "Erkannter Text geloescht";
  s.textMsgErr = false;
}

void askDeleteText(privacyState& s) {
  s.confirmingDeleteText = true;
  s.textMsg.clear();
}

void confirmDeleteText(privacyState& s) {
  if (!s.confirmingDeleteText) return;
  s.confirmingDeleteText = false;
  deleteRecognizedText(s);
}

void cancelDeleteText(privacyState& s) { s.confirmingDeleteText = false; }

std::string limitQuestionFor(const privacyState& s) {
  const auto limit = parseLimit(trimmed(s.storageLimit));
  if (!limit || !(*limit > 0)) return std::string();
  constexpr double kBytesPerGB = 1024.0 * 1024 * 1024;
  const double bytes = *limit * kBytesPerGB;
  if (bytes >= 9.0e18) return std::string();
  auto cut = db::PreviewBudget(static_cast<int64_t>(bytes));
  if (!cut || cut->Count == 0) return std::string();
  const auto day = [](int64_t ms) {
    const LocalTime t = ToLocal(FromUnixMs(ms));
    return fmt::format("{:04}-{:02}-{:02}", t.year, t.month, t.day);
  };
  return fmt::format("Das Limit loescht sofort {} Screenshots (die aeltesten, {} bis {}). Trotzdem speichern?",
                     cut->Count, day(cut->OldestMs), day(cut->NewestMs));
}

namespace {

void commitPrivacy(privacyState& s, const std::function<void()>& done) {
  s.confirmingLimit = false;
  if (auto st = applyPrivacy(s); !st) {
    s.errMsg = st.error().text();
    s.leaveAfterSave = false;
    return;
  }
  // Filled afresh: the saved values as the editors show them, no edits.
  const bool leave = s.leaveAfterSave;
  s = newPrivacyState();
  s.savedAt = std::chrono::steady_clock::now();
  if (leave) done();
}

}  // namespace

void savePrivacy(privacyState& s, const std::function<void()>& done) {
  std::string question = limitQuestionFor(s);
  if (!question.empty()) {
    s.confirmingLimit = true;
    s.limitQuestion = std::move(question);
    s.errMsg.clear();
    return;
  }
  commitPrivacy(s, done);
}

void confirmLimit(privacyState& s, const std::function<void()>& done) {
  if (s.confirmingLimit) commitPrivacy(s, done);
}

void cancelLimit(privacyState& s) {
  s.confirmingLimit = false;
  s.leaveAfterSave = false;
}

void answerLeave(privacyState& s, LeaveAnswer a, const std::function<void()>& done) {
  if (a == LeaveAnswer::None) return;
  s.leave.open = false;
  if (a == LeaveAnswer::Discard) {
    s = newPrivacyState();
    done();
  } else if (a == LeaveAnswer::Save) {
    // Saved as by "Speichern" (a lower limit asks first), then left.
    s.leaveAfterSave = true;
    savePrivacy(s, done);
  }
}

void formKeyPressed(privacyState& s, FormKey k, const std::function<void()>& done) {
  switch (k) {
    case FormKey::Save:
      if (s.leave.open) {
        answerLeave(s, LeaveAnswer::Save, done);
      } else if (s.confirmingLimit) {
        confirmLimit(s, done);
      } else {
        savePrivacy(s, done);
      }
      break;
    case FormKey::Cancel:
      if (s.leave.open) {
        answerLeave(s, LeaveAnswer::Stay, done);
      } else if (s.confirmingLimit) {
        cancelLimit(s);
      } else {
        done();
      }
      break;
    case FormKey::None:
      break;
  }
}

}  // namespace kestrune::ui
