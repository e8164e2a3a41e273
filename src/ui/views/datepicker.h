// A button that carries one chosen day (or none) and opens an inline month
// calendar below itself. Works in local time on the UI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/timefmt.h"
#include "ui/views/gallery.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;

inline constexpr int kPickerCells = 42;  // six rows of seven days

struct datePicker {
  TimePoint t{};  // local midnight of the chosen day; zero without one
  bool hasDate = false;
  bool open = false;
  int viewYear = 0;
  int viewMonth = 1;
  bool inited = false;
};

// Chooses the local date of t (as its local midnight) and shows its month;
// the calendar stays open or closed.
void setDate(datePicker& p, TimePoint t);
// No day; the shown month and the calendar stay.
void clearDate(datePicker& p);
// Shows the month of `now` unless a month is already shown.
void ensureInit(datePicker& p, TimePoint now);
void ensureInit(datePicker& p);
// Blank cells before day 1 (Monday first) and the days of the shown month.
MonthGrid monthGrid(const datePicker& p);
// The picker's button opens and closes the calendar; "<" and ">" page
// through the months.
void toggleCalendar(datePicker& p);
void showPrevMonth(datePicker& p);
void showNextMonth(datePicker& p);
// A click on cell (0 to kPickerCells - 1) of the shown month's grid chooses
// its day and closes the calendar; true when the cell holds a day (cells
// outside the month do nothing).
bool pickCell(datePicker& p, int cell);
// "Leeren": no day, the calendar closed.
void clearPicked(datePicker& p);

// The button's text: the day as YYYY-MM-DD, or the placeholder.
std::string pickerLabel(const datePicker& p, std::string_view placeholder);

// The fill of a day cell: the chosen day wins over today.
enum class CellLook { Plain, Today, Chosen };
CellLook cellLook(const datePicker& p, int day, TimePoint now);

// Lays the picker out in a column from the top of `area` (as wide as it);
// returns the height used, which grows by the calendar while it is open.
// changed is called when a click changed the chosen day (a day picked or
// "Leeren").
float drawDatePicker(DrawFrame& f, datePicker& p, const Box& area, std::string_view placeholder, int salt,
                     const std::function<void()>& changed);
// The height drawDatePicker uses at this width.
float datePickerHeight(const DrawFrame& f, const datePicker& p);

}  // namespace kestrune::ui
