// Drawing the log panel: a header with the count and "Leeren", and the
// entries newest first, each row wrapped to the width.
#include <string>
#include <vector>

#include "ui/trace.h"
#include "ui/views/logs.h"
#include "ui/views/viewdraw.h"
#include "ui/widgets.h"

namespace kestrune::ui {

void drawLogPanel(DrawFrame& f, logPanelState& s, const Box& area) {
  logRefresh(s);

  const float headerH = f.dp(12) + buttonHeight(f);
  const auto parts = column(area, {rigid(headerH), flexed()});
  const Box header = inset(parts[0], f.dp(6), f.dp(10), f.dp(6), f.dp(10));
  const float clearW = buttonWidth(f, "Leeren");
  const auto hdr = row(header, {flexed(), rigid(clearW)});
  const std::string count = logCountText(s.rows.size());
  textLeft(f, TextSize::Small, palette::secondaryOnWhite, hdr[0], count);
  if (button(f, "Leeren", hdr[1])) {
    clearLog(s);
    f.animating = true;  // the count above still showed the rows
  }

  // Rows: 2 dp above and below, 10 dp left and 8 dp right of the text.
  const Box list = parts[1];
  const float textW = scrollListInner(f, list) - f.dp(18);
  if (textW != s.wrapWidth) {
    for (auto& r : s.rows) r.height = -1;
    s.wrapWidth = textW;
  }
  std::vector<float> heights(s.rows.size());
  for (size_t i = 0; i < heights.size(); ++i) {
    auto& r = s.rows[s.rows.size() - 1 - i];
    if (r.height < 0) r.height = wrappedHeight(f, TextSize::Small, r.text, textW) + f.dp(4);
    heights[i] = r.height;
  }
  scrollList(f, "logs", list, heights, [&](size_t i, const Box& b) {
    const Box t = inset(b, f.dp(2), f.dp(8), f.dp(2), f.dp(10));
    const std::string& text = logRow(s, i).text;
    textWrapped(f, TextSize::Small, palette::lightOnWhite, t, text);
    Trace("row", text, b);
  });
}

}  // namespace kestrune::ui
