/*
 * Keeps the date picker's state: the chosen day as local midnight, the month shown, and whether
 * the calendar is open. The drawing code calls these functions on clicks; ensureInit sets the
 * shown month once, and setDate also marks the picker as set, so the month a user pages to is
 * never reset.
 */
#include "ui/views/datepicker.h"

#include <fmt/format.h>

namespace kestrune::ui {

void setDate(datePicker& p, TimePoint t) {
  const LocalTime lt = ToLocal(t);
  // Snaps any time of day to the start of its local day.
  p.t = LocalMidnight(lt.year, lt.month, lt.day);
  p.hasDate = true;
  p.viewYear = lt.year;
  p.viewMonth = lt.month;
  p.inited = true;
}

void clearDate(datePicker& p) {
  p.hasDate = false;
  // The shown month and the open state are kept.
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

void toggleCalendar(datePicker& p) { p.open = !p.open; }

void showPrevMonth(datePicker& p) {
  // Example: January of 2024 steps back to December of 2023.
  if (--p.viewMonth < 1) {
    p.viewMonth = 12;
    --p.viewYear;
  }
}

void showNextMonth(datePicker& p) {
  if (++p.viewMonth > 12) {
    p.viewMonth = 1;
    ++p.viewYear;
  }
}

bool pickCell(datePicker& p, int cell) {
  const MonthGrid g = monthGrid(p);
  // Example: with offset 2 (day 1 in the third column), cell 2 is day 1, and cell 0 gives -1 and
  // is rejected.
  const int d = cell - g.offset + 1;
  if (cell < 0 || cell >= kPickerCells || d < 1 || d > g.days) return false;
  setDate(p, LocalMidnight(p.viewYear, p.viewMonth, d));
  p.open = false;
  return true;
}

void clearPicked(datePicker& p) {
  clearDate(p);
  p.open = false;
}

std::string pickerLabel(const datePicker& p, std::string_view placeholder) {
  return p.hasDate ? FormatDate(p.t) : std::string(placeholder);
}

CellLook cellLook(const datePicker& p, int day, TimePoint now) {
  // Days are compared as YYYY-MM-DD text, so only the calendar date counts, not the time of day.
  const std::string cell = fmt::format("{:04d}-{:02d}-{:02d}", p.viewYear, p.viewMonth, day);
  if (p.hasDate && cell == FormatDate(p.t)) return CellLook::Chosen;
  if (cell == FormatDate(now)) return CellLook::Today;
  return CellLook::Plain;
}

}  // namespace kestrune::ui
