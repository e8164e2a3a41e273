// The widget trace for the window tests: with KESTRUNE_UI_TRACE naming a
// file, each drawn frame replaces it with one line per widget (kind, label
// and rectangle in window pixels), so a test finds controls by name.
#pragma once

#include <string_view>

#include "ui/layout.h"

namespace kestrune::ui {

bool TraceEnabled();
void Trace(std::string_view kind, std::string_view label, const Box& b);
// Writes the frame's lines, headed by the window's position and size on the
// screen and the active view.
void TraceFrame(int winX, int winY, int winW, int winH, float scale, int view);

}  // namespace kestrune::ui
