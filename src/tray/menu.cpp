#include "tray/menu.h"

#include <algorithm>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "common/text.h"

namespace kestrune::traymenu {

std::string statusTitle(int64_t stored, bool paused) {
  if (paused) return "Pausiert";
  return fmt::format("{} Screenshots aufgenommen", stored);
}

std::string tooltipText(const db::Totals& totals, const state::Hold& hold, int exportPercent) {
  std::string tip = fmt::format("{} - {} Screenshots | DB: {}", kProduct, totals.Count, FormatBytes(totals.Bytes));
  switch (hold.kind) {
    case state::HoldKind::Idle:
      tip += " | inaktiv";
      break;
    case state::HoldKind::Schedule:
      tip += hold.resumesAt.empty() ? std::string(" | Zeitplan: keine Aufnahmezeit")
                                    : fmt::format(" | Zeitplan: Aufnahme ab {}", hold.resumesAt);
      break;
    case state::HoldKind::None:
      break;
  }
  if (exportPercent >= 0) tip += fmt::format(" | ZIP-Export {} %", exportPercent);
  return tip;
}

int exportPercent(int64_t written, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<int>(std::clamp<int64_t>(written * 100 / total, 0, 100));
}

std::string exportItemTitle(int percent) {
  if (percent < 0) return "ZIP exportieren";
  return fmt::format("ZIP-Export laeuft: {} %", percent);
}

std::pair<std::string, std::string> exportNotice(const Result<std::string>& outcome) {
  if (outcome) return {"ZIP-Export fertig", "Archiv gespeichert: " + *outcome};
  return {"ZIP-Export fehlgeschlagen", outcome.error().text()};
}

std::string pausedTooltip() { return std::string(kProduct) + " - Pausiert"; }

void showCounts(const db::Totals& totals, const std::function<bool()>& paused,
                const std::function<void(std::string)>& setTooltip, const state::Hold& hold, int exportPercent) {
  if (paused()) return;
  setTooltip(tooltipText(totals, hold, exportPercent));
  if (paused()) setTooltip(pausedTooltip());
}

void runDispatcher(const Sources& s, const std::function<bool(Event)>& act) {
  std::minstd_rand rng(std::random_device{}());
  const std::array<ChanBase*, kEvents> all = [&] {
    std::array<ChanBase*, kEvents> a{};
    for (int i = 0; i < kEvents; ++i) a[size_t(i)] = s[size_t(i)];
    return a;
  }();
  for (;;) {
    waitAny(all);
    std::vector<int> ready;
    for (int i = 0; i < kEvents; ++i) {
      if (s[size_t(i)]->ready()) ready.push_back(i);
    }
    if (ready.empty()) continue;
    int pick = ready[std::uniform_int_distribution<size_t>(0, ready.size() - 1)(rng)];
    if (!s[size_t(pick)]->tryRecv()) continue;
    bool more = act(Event(pick));
    // A click reaches us only while we wait; what came meanwhile is dropped.
    for (int i = 0; i < kEvents; ++i) {
      if (Event(i) != Event::Hotkey) s[size_t(i)]->tryRecv();
    }
    if (!more) return;
  }
}

}  // namespace kestrune::traymenu
