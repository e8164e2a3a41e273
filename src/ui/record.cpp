/*
 * Turns the pause flag and the recording hold into the sidebar's German status text.
 */
#include "ui/record.h"

#include <fmt/format.h>

namespace kestrune::ui {

std::string recordStatusText(bool paused, const state::Hold& hold) {
  // Pausing wins over any hold.
  if (paused) return "Pausiert";
  switch (hold.kind) {
    case state::HoldKind::Idle:
      return "Inaktiv";
    case state::HoldKind::Schedule:
      if (hold.resumesAt.empty()) return "Zeitplan: keine Aufnahmezeit";
      return fmt::format("Zeitplan: Aufnahme ab {}", hold.resumesAt);
    // No hold means recording runs.
    case state::HoldKind::None:
      break;
  }
  return "Aufnahme aktiv";
}

}  // namespace kestrune::ui
