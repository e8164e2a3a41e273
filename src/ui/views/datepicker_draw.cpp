// Drawing the date picker: its button and, while open, the inline month
// calendar that pushes what follows downwards.
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <string>

#include "ui/views/datepicker.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {

constexpr Color kNoDay = rgba(0x37373EFF);
constexpr Color kCalendar = rgba(0x222228FF);
constexpr Color kChosen = rgba(0x3C6EC8FF);
constexpr Color kToday = rgba(0x325A32FF);
constexpr Color kDayText = rgba(0xDCDCE1FF);
constexpr Color kClear = rgba(0x9696A0FF);

float headerHeight(const DrawFrame& f) { return buttonHeight(f); }
float cellHeight(const DrawFrame& f) { return f.dp(24); }

float calendarHeight(const DrawFrame& f) {
  return f.dp(8) + headerHeight(f) + f.dp(4) + lineHeight(f, TextSize::Caption) + f.dp(2) + 6 * cellHeight(f) +
         f.dp(4) + f.dp(2) + lineHeight(f, TextSize::Caption) + f.dp(2) + f.dp(8);
}

// What was drawn before a click shows the picker as it was: the next frame
// shows all of what the click did.
void drawCalendar(DrawFrame& f, datePicker& p, const Box& area, int salt, const std::function<void()>& changed) {
  const Box cal{area.x, area.y, std::min(area.w, f.dp(260)), calendarHeight(f)};
  fill(f, cal, kCalendar, 6);
  const Box in = inset(cal, f.dp(8));
  const auto parts = column(in, {rigid(headerHeight(f)), rigid(f.dp(4)), rigid(lineHeight(f, TextSize::Caption)),
                                 rigid(f.dp(2)), rigid(6 * cellHeight(f)), rigid(f.dp(4)),
                                 rigid(lineHeight(f, TextSize::Caption) + f.dp(4))});

  const auto hdr = row(parts[0], {rigid(smallBtnWidth(f, "<")), flexed(), rigid(smallBtnWidth(f, ">"))});
  if (smallBtn(f, "<", hdr[0], salt)) {
    showPrevMonth(p);
    f.animating = true;
  }
  const std::string title = monthTitle(p.viewYear, p.viewMonth);
  textCentered(f, TextSize::Small, palette::light, hdr[1], title);
  if (smallBtn(f, ">", hdr[2], salt)) {
    showNextMonth(p);
    f.animating = true;
  }

  const auto heads = split(parts[2], 7);
  for (int c = 0; c < 7; ++c) textCentered(f, TextSize::Caption, palette::weekday, heads[c], kWeekdayNames[c]);

  // Taken once per drawn calendar.
  const TimePoint now = NowMs();
  const MonthGrid g = monthGrid(p);
  const float cw = parts[4].w / 7;
  for (int i = 0; i < kPickerCells; ++i) {
    const int d = i - g.offset + 1;
    if (d < 1 || d > g.days) continue;
    const Box cell{parts[4].x + cw * static_cast<float>(i % 7), parts[4].y + cellHeight(f) * static_cast<float>(i / 7),
                   cw, cellHeight(f)};
    switch (cellLook(p, d, now)) {
      case CellLook::Chosen:
        fill(f, cell, kChosen);
        break;
      case CellLook::Today:
        fill(f, cell, kToday);
        break;
      case CellLook::Plain:
        break;
    }
    const std::string day = std::to_string(d);
    if (clickable(f, "day" + day, cell, salt) && pickCell(p, i)) {
      changed();
      f.animating = true;
    }
    textCentered(f, TextSize::Small, kDayText, cell, day);
  }

  const Box clearRow = inset(parts[6], f.dp(2), 0, f.dp(2), 0);
  const Box clear{clearRow.x, clearRow.y, textWidth(f, TextSize::Caption, "Leeren"), clearRow.h};
  if (clickable(f, "Leeren", clear, salt)) {
    clearPicked(p);
    changed();
    f.animating = true;
  }
  textLeft(f, TextSize::Caption, kClear, clear, "Leeren");
}

}  // namespace

float datePickerHeight(const DrawFrame& f, const datePicker& p) {
  return buttonHeight(f) + (p.open ? f.dp(6) + calendarHeight(f) : 0);
}

float drawDatePicker(DrawFrame& f, datePicker& p, const Box& area, std::string_view placeholder, int salt,
                     const std::function<void()>& changed) {
  ensureInit(p);
  // Escape closes an open calendar, unless an editor holds the keyboard.
  if (p.open && !ImGui::GetIO().WantTextInput && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
    p.open = false;
  }
  const std::string label = pickerLabel(p, placeholder);
  const Box btn{area.x, area.y, std::min(area.w, buttonWidth(f, label)), buttonHeight(f)};
  // The identity stays when the text changes from placeholder to date.
  if (buttonAs(f, "picker" + std::to_string(salt), label, btn, p.hasDate ? palette::button : kNoDay)) {
    toggleCalendar(p);
    f.animating = true;
  }
  // The height of what is drawn: a day picked closes the calendar only
  // after it has been drawn.
  const float h = datePickerHeight(f, p);
  if (p.open) drawCalendar(f, p, Box{area.x, btn.bottom() + f.dp(6), area.w, calendarHeight(f)}, salt, changed);
  return h;
}

}  // namespace kestrune::ui
