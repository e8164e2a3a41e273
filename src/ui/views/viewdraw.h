// Drawing helpers the views share beyond the standard widgets: wrapped
// text and a vertical list that lays out only its visible rows, with the
// thin scroll bar of the statistics and log views.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "ui/views/viewkit.h"
#include "ui/widgets.h"

namespace kestrune::ui {

// The height of a text wrapped at width.
float wrappedHeight(const DrawFrame& f, TextSize s, std::string_view t, float width);
// The text from the top left of b, wrapped at its width.
void textWrapped(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view t);

// Rows of the given heights in a scrollable child window over area; draw
// is called only for rows in view, with the row's box in screen pixels.
// The scroll position is the toolkit's, kept under id while the window
// lives. A strip of 10 dp is kept free at the right for the scroll bar.
void scrollList(DrawFrame& f, const char* id, const Box& area, const std::vector<float>& heights,
                const std::function<void(size_t row, const Box& b)>& draw);
// The width rows get in a scrollList over area.
float scrollListInner(const DrawFrame& f, const Box& area);

}  // namespace kestrune::ui
