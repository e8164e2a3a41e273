#include "tray/menu.h"

#include <algorithm>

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

std::pair<std::string, std::string> exportNotStartedNotice(const Error& why, int runningPercent) {
  if (!why.is(ErrorKind::AlreadyExists)) return {"ZIP-Export nicht gestartet", why.text()};
  if (runningPercent < 0) return {"ZIP-Export laeuft bereits", "Kein zweiter gestartet"};
  return {"ZIP-Export laeuft bereits", fmt::format("Kein zweiter gestartet - der laufende steht bei {} %", runningPercent)};
}

std::string pausedTooltip() { return std::string(kProduct) + " - Pausiert"; }

void showCounts(const db::Totals& totals, const std::function<bool()>& paused,
                const std::function<void(std::string)>& setTooltip, const state::Hold& hold, int exportPercent) {
  if (paused()) return;
  setTooltip(tooltipText(totals, hold, exportPercent));
  if (paused()) setTooltip(pausedTooltip());
}

void Dispatcher::press(Event e) {
  {
    std::lock_guard lk(mu_);
    if (e == Event::Hotkey) {
      if (hotkeyQueued_) return;
      hotkeyQueued_ = true;
    } else if (queued_ > 0) {
      return;
    }
    ++queued_;
  }
  const bool queued = queue_.post([this, e] {
    if (e == Event::Hotkey) {
      std::lock_guard lk(mu_);
      hotkeyQueued_ = false;
    }
    const bool more = act_(e);
    {
      std::lock_guard lk(mu_);
      --queued_;
    }
    if (!more) queue_.close();
  });
  if (!queued) {
    std::lock_guard lk(mu_);
    --queued_;
    if (e == Event::Hotkey) hotkeyQueued_ = false;
  }
}

void Dispatcher::run(std::stop_token stop) { queue_.run(std::move(stop)); }

}  // namespace kestrune::traymenu
