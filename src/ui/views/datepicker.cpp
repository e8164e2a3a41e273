#include "ui/views/datepicker.h"

#include <fmt/format.h>

namespace kestrune::ui {

void setDate(datePicker& p, TimePoint t) {
  const LocalTime lt = ToLocal(t);
  p.t = LocalMidnight(lt.year, lt.month, lt.day);
  p.hasDate = true;
  p.viewYear = lt.year;
  p.viewMonth = lt.month;
  p.inited = true;
}

void clearDate(datePicker& p) {
  p.hasDate = false;
  p.t = TimePoint{};
}

void ensureInit(datePicker& p, TimePoint now) {
  if (p.inited) return;
  const LocalTime lt = ToLocal(now);
  p.viewYear = lt.year;
  p.viewMonth = lt.month;
  p.inited = true;
}

void ensureInit(datePicker& p) { ensureInit(p, NowMs()); }

MonthGrid monthGrid(const datePicker& p) { return monthGrid(p.viewYear, p.viewMonth); }

bool update(datePicker& p, TimePoint now) {
  ensureInit(p, now);
  bool changed = false;
  if (p.toggle.clicked()) p.open = !p.open;
  if (p.prevMonth.clicked()) {
    if (--p.viewMonth < 1) {
      p.viewMonth = 12;
      --p.viewYear;
    }
  }
  if (p.nextMonth.clicked()) {
    if (++p.viewMonth > 12) {
      p.viewMonth = 1;
      ++p.viewYear;
    }
  }
  if (p.clearBtn.clicked()) {
    clearDate(p);
    p.open = false;
    changed = true;
  }
  const MonthGrid g = monthGrid(p);
  for (int i = 0; i < kPickerCells; ++i) {
    // Clicks on cells outside the month are dropped, never kept for later.
    const bool clicked = p.dayBtns[static_cast<size_t>(i)].clicked();
    const int d = i - g.offset + 1;
    if (!clicked || d < 1 || d > g.days) continue;
    setDate(p, LocalMidnight(p.viewYear, p.viewMonth, d));
    p.open = false;
    changed = true;
  }
  return changed;
}

bool update(datePicker& p) { return update(p, NowMs()); }

std::string pickerLabel(const datePicker& p, std::string_view placeholder) {
  return p.hasDate ? FormatDate(p.t) : std::string(placeholder);
}

CellLook cellLook(const datePicker& p, int day, TimePoint now) {
  const std::string cell = fmt::format("{:04d}-{:02d}-{:02d}", p.viewYear, p.viewMonth, day);
  if (p.hasDate && cell == FormatDate(p.t)) return CellLook::Chosen;
  if (cell == FormatDate(now)) return CellLook::Today;
  return CellLook::Plain;
}

}  // namespace kestrune::ui
