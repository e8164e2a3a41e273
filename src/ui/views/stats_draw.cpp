// Drawing the statistics view: the period buttons, then the list of
// processes with count, estimated screen time and bar.
#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "state/state.h"
#include "ui/trace.h"
#include "ui/views/stats.h"
#include "ui/views/viewdraw.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {

constexpr Color kUnselected = rgba(0x323232FF);

bool periodBtn(DrawFrame& f, const Box& b, std::string_view label, bool selected) {
  return button(f, label, b, selected ? palette::button : kUnselected);
}

}  // namespace

void drawStats(DrawFrame& f, statsState& s, const Box& area) {
  pollLoad(s);
  if (s.job.running()) f.animating = true;  // look again for the result

  const float headerH = f.dp(16) + buttonHeight(f);
  const auto parts = column(area, {rigid(headerH), flexed()});
  const Box header = inset(parts[0], f.dp(8), f.dp(12), f.dp(8), f.dp(12));
  const auto hdr = row(header, {rigid(buttonWidth(f, "Heute")), rigid(f.dp(4)), rigid(buttonWidth(f, "Woche")),
                                rigid(f.dp(4)), rigid(buttonWidth(f, "Gesamt")), flexed(),
                                rigid(buttonWidth(f, "Aktualisieren"))});
  // What was drawn before a click shows the view as it was: the next frame
  // shows all of what the click did.
  constexpr std::pair<Period, const char*> periods[] = {
      {PeriodToday, "Heute"}, {PeriodWeek, "Woche"}, {PeriodAll, "Gesamt"}};
  for (size_t i = 0; i < std::size(periods); ++i) {
    const auto [period, label] = periods[i];
    if (periodBtn(f, hdr[2 * i], label, s.period == period)) {
      choosePeriod(s, period);
      f.animating = true;
    }
  }
  if (button(f, "Aktualisieren", hdr[6])) {
    startLoad(s);
    f.animating = true;
  }
  if (const std::string waiting = recognitionLine(s.waitingForText, state::Config().OcrEnabled); !waiting.empty()) {
    const Box b = inset(hdr[5], 0, f.dp(12), 0, f.dp(12));
    textLeft(f, TextSize::Small, palette::secondary, b, waiting);
    Trace("recognition", waiting, b);
  }

  const Box content = parts[1];
  if (!s.loadErr.empty()) {
    const std::string msg = "Fehler: " + s.loadErr;
    textCentered(f, TextSize::Base, palette::error, content, msg);
    return;
  }
  if (s.data.empty()) {
    const char* msg = s.job.running() ? "Wird geladen ..." : "Keine Daten im gewaehlten Zeitraum";
    textCentered(f, TextSize::Base, palette::text, content, msg);
    return;
  }

  // Row: margins 4/12 dp, the name wrapped beside the count text, a 3 dp
  // gap, and a 12 dp bar line.
  const float inner = scrollListInner(f, content) - f.dp(24);
  std::vector<std::string> counts(s.data.size());
  std::vector<float> heights(s.data.size());
  for (size_t i = 0; i < s.data.size(); ++i) {
    counts[i] = countText(s.data[i].Count, s.data[i].Seconds);
    const float nameW = inner - textWidth(f, TextSize::Small, counts[i]);
    const float line = std::max(wrappedHeight(f, TextSize::Small, s.data[i].ProcessName, nameW),
                                lineHeight(f, TextSize::Small));
    heights[i] = f.dp(4) + line + f.dp(3) + f.dp(12) + f.dp(4);
  }
  const int64_t maxCount = s.data.front().Count;
  scrollList(f, "stats", content, heights, [&](size_t i, const Box& b) {
    const Box in = inset(b, f.dp(4), f.dp(12), f.dp(4), f.dp(12));
    const auto rows = column(in, {flexed(), rigid(f.dp(3)), rigid(f.dp(12))});
    const float countW = textWidth(f, TextSize::Small, counts[i]);
    const auto line = row(rows[0], {flexed(), rigid(countW)});
    const std::string& name = s.data[i].ProcessName;
    const float nameH = wrappedHeight(f, TextSize::Small, name, line[0].w);
    textWrapped(f, TextSize::Small, palette::lightOnWhite, middle(line[0], nameH), name);
    textLeft(f, TextSize::Small, palette::secondaryOnWhite, line[1], counts[i]);
    const float w = barWidth(s.data[i].Count, maxCount, rows[2].w);
    fill(f, Box{rows[2].x, rows[2].y, w, rows[2].h}, barColor(i));
    Trace("row", name + "  " + counts[i], b);
  });
}

}  // namespace kestrune::ui
