// Drawing the clean-up panel: title, totals, the automatic-deletion line,
// presets, the two date pickers, preview and confirmation, the status line
// and the bottom buttons.
#include <imgui.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "state/state.h"
#include "ui/views/vacuum.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {

constexpr Color kTitle = rgba(0x2C2C38FF);  // on white: the dark form of the title grey
constexpr Color kDim = rgba(0x6E6E78FF);  // at least 4.5:1 on white
constexpr Color kHeading = rgba(0x5A5A64FF);  // likewise
constexpr Color kPreset = rgba(0x373C4BFF);
constexpr Color kLabel = rgba(0xA0A0AAFF);
constexpr Color kQuestion = rgba(0xE6965AFF);
constexpr Color kDanger = rgba(0xAA3232FF);
constexpr Color kOk = rgba(0x5ABE6EFF);

// A text line at the top of a column: returns the box below it.
Box line(DrawFrame& f, Box rest, TextSize s, Color c, const std::string& t, float gapBelow) {
  const float h = lineHeight(f, s);
  textLeft(f, s, c, Box{rest.x, rest.y, rest.w, h}, t);
  return inset(rest, h + f.dp(gapBelow), 0, 0, 0);
}

}  // namespace

void drawVacuumPanel(DrawFrame& f, vacuumState& v, const Box& area) {
  const TimePoint now = NowMs();
  pollWork(v);
  if (v.job.running()) f.animating = true;  // look again for the result

  const Box all = inset(area, f.dp(20));
  f.draw->PushClipRect(ImVec2(all.x, all.y), ImVec2(all.right(), all.bottom()), true);
  Box rest = all;
  rest = line(f, rest, TextSize::Heading, kTitle, "Aufraeumen", 10);
  rest = line(f, rest, TextSize::Base, palette::secondaryOnWhite, totalsLine(v), 6);
  rest = line(f, rest, TextSize::Small, kDim, retentionLine(state::Config().RetentionDays), 18);
  rest = line(f, rest, TextSize::Base, kHeading, "Bereich manuell loeschen", 8);

  // What was drawn above a click shows the panel as it was: the next frame
  // shows all of what the click did.
  // Presets side by side, 6 dp apart, each as wide as its text.
  const auto& presets = vacuumPresets();
  float x = rest.x;
  for (size_t i = 0; i < kPresetCount; ++i) {
    const Box b{x, rest.y, buttonWidth(f, presets[i].label), buttonHeight(f)};
    if (button(f, presets[i].label, b, kPreset)) {
      applyPreset(v, i, now);
      f.animating = true;
    }
    x = b.right() + f.dp(6);
  }
  rest = inset(rest, buttonHeight(f) + f.dp(12), 0, 0, 0);

  // The two pickers in halves 16 dp apart; an open calendar pushes down.
  const auto halves = row(rest, {flexed(), rigid(f.dp(16)), flexed()});
  float rangeH = 0;
  const std::pair<const char*, datePicker*> sides[] = {{"Von (leer = Anfang)", &v.fromPick},
                                                       {"Bis (leer = heute)", &v.toPick}};
  for (int i = 0; i < 2; ++i) {
    Box half = halves[i == 0 ? 0 : 2];
    half = line(f, half, TextSize::Small, kLabel, sides[i].first, 4);
    const float h = drawDatePicker(f, *sides[i].second, half, "Datum waehlen", i + 1, [&] { runPreview(v, now); });
    rangeH = std::max(rangeH, lineHeight(f, TextSize::Small) + f.dp(4) + h);
  }
  rest = inset(rest, rangeH, 0, 0, 0);

  if (v.previewDone) {
    rest = inset(rest, f.dp(14), 0, 0, 0);
    rest = line(f, rest, TextSize::Base, kHeading, previewLine(v), 8);
    if (v.previewCount == 0) {
      rest = line(f, rest, TextSize::Small, kDim, "Nichts zu loeschen.", 0);
    } else if (v.confirming) {
      const std::string q = fmt::format("Wirklich {} loeschen?", v.previewCount);
      const float qw = textWidth(f, TextSize::Small, q);
      const Box r{rest.x, rest.y, rest.w, buttonHeight(f)};
      const auto parts = row(r, {rigid(qw), rigid(f.dp(12)), rigid(buttonWidth(f, "Ja, loeschen")), rigid(f.dp(8)),
                                 rigid(buttonWidth(f, "Abbrechen")), flexed()});
      textLeft(f, TextSize::Small, kQuestion, parts[0], q);
      if (button(f, "Ja, loeschen", parts[2], kDanger)) {
        confirmDelete(v, now);
        f.animating = true;
      }
      if (button(f, "Abbrechen", parts[4])) {
        cancelDelete(v);
        f.animating = true;
      }
      rest = inset(rest, buttonHeight(f), 0, 0, 0);
    } else {
      const Box b{rest.x, rest.y, buttonWidth(f, "Loeschen"), buttonHeight(f)};
      if (button(f, "Loeschen", b, kDanger)) {
        askDelete(v);
        f.animating = true;
      }
      rest = inset(rest, buttonHeight(f), 0, 0, 0);
    }
  }

  // The status line and the bottom row sit at the bottom of the view; when
  // the content above is too tall they follow it and are cut off instead.
  const std::string busy = busyText(v);
  const std::string& status = busy.empty() ? v.statusMsg : busy;
  const float sh = lineHeight(f, TextSize::Small);
  const float statusBlock = status.empty() ? 0 : sh + f.dp(10);
  const float top = std::max(rest.y, all.bottom() - buttonHeight(f) - statusBlock);
  if (!status.empty()) {
    const Box sb{all.x, top, all.w, sh};
    const Color c = !busy.empty() ? palette::secondaryOnWhite : (v.statusErr ? palette::error : kOk);
    textLeft(f, TextSize::Small, c, sb, status);
  }
  const Box bottom{all.x, top + statusBlock, all.w, buttonHeight(f)};
  const auto brow = row(bottom, {rigid(buttonWidth(f, "Datenbank komprimieren")), flexed(),
                                 rigid(buttonWidth(f, "Aktualisieren"))});
  if (button(f, "Datenbank komprimieren", brow[0])) {
    startCompaction(v);
    f.animating = true;
  }
  if (button(f, "Aktualisieren", brow[2])) {
    refreshVacuum(v);
    f.animating = true;
  }
  f.draw->PopClipRect();
}

}  // namespace kestrune::ui
