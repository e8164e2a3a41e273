// The sidebar's record control: what it says about recording.
#pragma once

#include <string>

#include "state/state.h"

namespace kestrune::ui {

// "Pausiert", "Aufnahme aktiv", or why recording waits although it is not
// paused: "Inaktiv" (no input for the idle time-out) or "Zeitplan: Aufnahme
// ab %s" with the time the schedule starts it again.
std::string recordStatusText(bool paused, const state::Hold& hold);

}  // namespace kestrune::ui
