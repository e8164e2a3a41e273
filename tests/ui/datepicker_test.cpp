// The date picker without a window: month grids, month paging, picking and
// clearing days, the button text and the cell colours.
#include <gtest/gtest.h>

#include "support/tz_guard.h"
#include "ui/views/datepicker.h"

namespace kestrune::ui {
namespace {

TimePoint at(int y, int mo, int d, int h = 12) { return LocalMidnight(y, mo, d) + std::chrono::hours(h); }

TEST(DatePicker, MonthGrids) {
  struct Case {
    int year, month, offset, days;
  } cases[] = {
      {2025, 9, 0, 30},   // starts on a Monday: no blank before day 1
      {2025, 6, 6, 30},   // starts on a Sunday: six blanks
      {2024, 2, 3, 29},   // leap February
      {2025, 2, 5, 28},
      {2027, 2, 0, 28},   // 28 days from a Monday: exactly four rows
      {2025, 12, 0, 31},
      {2026, 3, 6, 31},
  };
  for (const Case& c : cases) {
    datePicker p;
    p.viewYear = c.year;
    p.viewMonth = c.month;
    const MonthGrid g = monthGrid(p);
    EXPECT_EQ(g.offset, c.offset) << c.year << "-" << c.month;
    EXPECT_EQ(g.days, c.days) << c.year << "-" << c.month;
  }
}

TEST(DatePicker, PagingWrapsTheYearAndKeepsTheDay) {
  TzGuard tz("Europe/Berlin");
  datePicker p;
  setDate(p, at(2025, 1, 15));
  showPrevMonth(p);
  EXPECT_EQ(monthTitle(p.viewYear, p.viewMonth), "Dec 2024");
  showNextMonth(p);
  EXPECT_EQ(monthTitle(p.viewYear, p.viewMonth), "Jan 2025");
  EXPECT_EQ(pickerLabel(p, "Datum waehlen"), "2025-01-15") << "paging never changes the day";
  EXPECT_EQ(p.t, LocalMidnight(2025, 1, 15));

  toggleCalendar(p);
  EXPECT_TRUE(p.open);
  EXPECT_EQ(pickerLabel(p, "Datum waehlen"), "2025-01-15") << "opening changes no day";
  toggleCalendar(p);
  EXPECT_FALSE(p.open);
}

TEST(DatePicker, PickingAndClearing) {
  TzGuard tz("Europe/Berlin");
  const TimePoint now = at(2025, 3, 20);
  datePicker p;
  EXPECT_EQ(pickerLabel(p, "Datum waehlen"), "Datum waehlen");
  ensureInit(p, now);  // as the picker is drawn
  toggleCalendar(p);
  EXPECT_EQ(p.viewYear, 2025);
  EXPECT_EQ(p.viewMonth, 3) << "first use shows the current month";

  // March 2025 starts on a Saturday (offset 5): cell 11 is day 7.
  EXPECT_TRUE(pickCell(p, 11));
  EXPECT_FALSE(p.open);
  EXPECT_EQ(pickerLabel(p, ""), "2025-03-07");
  EXPECT_EQ(p.t, LocalMidnight(2025, 3, 7));

  // Cells before day 1 and after the last day do nothing.
  for (int cell : {0, 4, 36, 41}) {
    p.open = true;
    EXPECT_FALSE(pickCell(p, cell)) << cell;
    EXPECT_TRUE(p.open) << cell;
    EXPECT_EQ(pickerLabel(p, ""), "2025-03-07");
  }

  p.open = true;
  clearPicked(p);
  EXPECT_FALSE(p.hasDate);
  EXPECT_FALSE(p.open);
  EXPECT_EQ(p.t, TimePoint{});
  EXPECT_EQ(p.viewMonth, 3) << "the month stays";
}

TEST(DatePicker, SetDateTakesTheLocalDayAndLeavesTheCalendar) {
  TzGuard tz("America/New_York");
  datePicker p;
  p.open = true;
  setDate(p, at(2025, 11, 2, 23));  // the evening the clocks went back
  EXPECT_TRUE(p.open);
  EXPECT_EQ(p.t, LocalMidnight(2025, 11, 2));
  EXPECT_EQ(pickerLabel(p, ""), "2025-11-02");
  EXPECT_EQ(p.viewMonth, 11);
  clearDate(p);
  EXPECT_TRUE(p.open);
  EXPECT_EQ(p.viewMonth, 11);
}

TEST(DatePicker, CellColours) {
  TzGuard tz("Europe/Berlin");
  const TimePoint now = at(2025, 3, 20);
  datePicker p;
  ensureInit(p, now);
  EXPECT_EQ(cellLook(p, 20, now), CellLook::Today);
  EXPECT_EQ(cellLook(p, 19, now), CellLook::Plain);
  setDate(p, at(2025, 3, 20));
  EXPECT_EQ(cellLook(p, 20, now), CellLook::Chosen) << "the chosen day wins over today";
  setDate(p, at(2025, 2, 19));
  p.viewMonth = 3;
  EXPECT_EQ(cellLook(p, 19, now), CellLook::Plain) << "highlighted only in its own month";
  p.viewMonth = 2;
  EXPECT_EQ(cellLook(p, 19, now), CellLook::Chosen);
}

}  // namespace
}  // namespace kestrune::ui
