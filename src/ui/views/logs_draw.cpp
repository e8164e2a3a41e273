// Drawing the log panel: a header with the count and "Leeren", and the
// entries newest first, each row wrapped to the width.
#include <string>

#include "ui/trace.h"
#include "ui/views/logs.h"
#include "ui/views/viewdraw.h"
#include "ui/widgets.h"

namespace kestrune::ui {

void drawLogPanel(DrawFrame& f, logPanelState& s, const Box& area) {
  const auto snap = logSnapshot(s);

  const float headerH = f.dp(12) + buttonHeight(f);
  const auto parts = column(area, {rigid(headerH), flexed()});
  const Box header = inset(parts[0], f.dp(6), f.dp(10), f.dp(6), f.dp(10));
  const float clearW = buttonWidth(f, "Leeren");
  const auto hdr = row(header, {flexed(), rigid(clearW)});
  const std::string count = logCountText(snap.size());
  textLeft(f, TextSize::Small, palette::secondaryOnWhite, hdr[0], count);
  if (button(f, "Leeren", hdr[1])) {
    s.clearBtn.press();
    f.animating = true;  // handled at the start of the next frame
  }

  // Rows: 2 dp above and below, 10 dp left and 8 dp right of the text.
  const Box list = parts[1];
  const float textW = scrollListInner(f, list) - f.dp(18);
  std::vector<std::string> texts(snap.size());
  std::vector<float> heights(snap.size());
  for (size_t i = 0; i < snap.size(); ++i) {
    texts[i] = logRowText(logRow(snap, i));
    heights[i] = wrappedHeight(f, TextSize::Small, texts[i], textW) + f.dp(4);
  }
  scrollList(f, "logs", list, heights, [&](size_t i, const Box& b) {
    const Box t = inset(b, f.dp(2), f.dp(8), f.dp(2), f.dp(10));
    textWrapped(f, TextSize::Small, palette::lightOnWhite, t, texts[i]);
    Trace("row", texts[i], b);
  });
}

}  // namespace kestrune::ui
