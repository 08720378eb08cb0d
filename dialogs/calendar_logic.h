// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The calendar dialog's state and decisions: the shown month, the grid and picker layout, the
// moves, taps and keys. No window here; the dialog feeds events in and draws the state.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/surface.h"
#include "platform/types.h"

// A month picker cell: client coordinates, edges shared with the neighbours.
struct MonthCell {
    uint16_t top = 0;
    uint16_t left = 0;
    uint16_t bottom = 0;
    uint16_t right = 0;
    const char* name = "";  // 8-bit; empty ends the table
};

inline constexpr int kMonthCellSlots = 14;  // cells 1-13 and the end cell (slot 0 unused)

struct CalendarState {
    int32_t shownMonth = 0, shownDay = 0, shownYear = 0;
    int32_t markedMonth = 0, markedDay = 0, markedYear = 0;
    FixedDay resultDay = 0;  // the shown date; 0 after OK and Cancel
    // The keyboard's day cursor. It is always the shown date, so it lies in the shown month and
    // moves with every month or year step; kept apart from resultDay, which OK and Cancel clear.
    FixedDay cursorDay = 0;
    FixedDay today = 0;  // the device's date, taken at the opening and by the today key
    bool isLeap = false;
    uint8_t firstWeekday = 0;  // of day 1 of the shown month, 0 = Sunday
    uint8_t weekRows = 0;      // 5 or 6 once drawn
    uint8_t monthLength = 0;   // 29 or 30
    char text[8] = {};         // the formatted year
    bool redrawPicker = false, redrawHeader = false, clearAdarGap = false;

    int32_t clientWidth = 0, clientHeight = 0;
    int32_t gridTop = 0, cellWidth = 0, cellHeight = 0, gridWidth = 0, gridLeft = 0;
    int32_t headerTop = 0, headerHeight = 0;
    int32_t pickerColWidth = 0, pickerTop = 0, pickerRowHeight = 0, pickerLeft = 0;
    int32_t adarSplit = 0;
    // Fixed at the first header drawing after the opening; 0 until then.
    int32_t prevYearX = 0, nextYearX = 0, arrowWidth = 0;

    // Fonts of the drawing surface: the one it started with (the picker's), and the two made
    // at the opening (14 pixels, weights 400 and 700, the default face).
    FontHandle initialFont = FontHandle::None;
    FontHandle regularFont = FontHandle::None;
    FontHandle boldFont = FontHandle::None;
    FontHandle smallFont = FontHandle::None;  // the civil dates in the cells' corners

    // Cell k is month k; cells 12-13 are copied from adarCells[isLeap].
    MonthCell cells[kMonthCellSlots] = {};
    MonthCell adarCells[2][2] = {};  // [leap][0] = cell 12, [leap][1] = cell 13
};

// "1 2 3 ... 31": day d is characters 2(d-1) and 2(d-1)+1.
inline constexpr char kDayLabels[] =
    "1 2 3 4 5 6 7 8 9 10111213141516171819202122232425262728293031";
inline constexpr char kWeekdayLetters[] = "SMTWTFS";
inline constexpr char kPrevYearText[] = "  <<  ";
inline constexpr char kNextYearText[] = "  >>  ";

// Resets the state and shows `day` (0: today), marking it.
void OpenCalendar(CalendarState* state, FixedDay day);

// Shows `day` (0: today). At the opening the shown date also becomes the marked one.
void SetShownDay(CalendarState* state, FixedDay day, bool opening);

// Lays the grid and the picker out for a client area of width x height pixels; boldHeight is the
// character height of the bold font.
void LayoutCalendar(CalendarState* state, int32_t width, int32_t height, int32_t boldHeight);

// A size change on the desktop: the layout for the new size, and a header that was placed at
// another width is placed anew beside the centred year at the next drawing.
void ResizeCalendar(CalendarState* state, int32_t width, int32_t height, int32_t boldHeight);

// Week rows the grid needs for the shown month.
uint8_t WeekRowsFor(uint8_t firstWeekday, uint8_t monthLength);
// Sets weekRows for the shown month; true when a sixth row was shown before and must now be
// cleared to the background.
bool UpdateWeekRows(CalendarState* state);

// Writes the year as " %d " into state->text (cut to fit); returns its length.
int32_t FormatCalendarYear(CalendarState* state);

// Places the header at the first drawing after the opening: yearWidth is the measured width of
// the year text, arrowWidth that of "  <<  ". Returns the year box's x. Later calls only
// recompute the year box; the arrow boxes stay where they were first put.
int32_t PlaceHeader(CalendarState* state, int32_t yearWidth, int32_t arrowWidth);

enum class CalendarMove { PrevMonth, NextMonth, PrevYear, NextYear };

// Moves the shown date and asks for the redraws it needs (the caller draws at once).
void MoveCalendar(CalendarState* state, CalendarMove move);
// Shows month k of the shown year.
void PickMonth(CalendarState* state, int32_t month);

enum class CalendarTapResult {
    None,       // nothing taken
    Moved,      // the shown month or year changed: redraw
    Unchanged,  // the shown month's own picker cell
    DayChosen,  // resultDay is the tapped day: close with 1
};
struct CalendarTap {
    CalendarTapResult result = CalendarTapResult::None;
    int32_t previousDay = 0;  // for DayChosen: the day whose cell was marked before
};
CalendarTap TapCalendar(CalendarState* state, int32_t x, int32_t y);

enum class CalendarKey {
    PageUp,
    Up,
    PageDown,
    Down,
    Left,
    Right,
    CursorPrevDay,   // Ctrl+Left
    CursorNextDay,   // Ctrl+Right
    CursorPrevWeek,  // Ctrl+Up
    CursorNextWeek,  // Ctrl+Down
    CursorToday,     // Home
    Pick,            // Return, Space: the day under the cursor, as a tap on it
    Other,
};
// Moved when the shown month, year or cursor changed (redraw), DayChosen as a tap on a day.
CalendarTap CalendarKeyDown(CalendarState* state, CalendarKey key);

// Puts the cursor on `day`, showing its month (the shown date follows).
void MoveCursorTo(CalendarState* state, FixedDay day);

// The civil date of day d (1-31) of the shown month for its cell's corner: "17", or on the 1st
// of a civil month its short name too, "1 Jan". Returns the length written into out.
int32_t CivilDayLabel(const CalendarState& state, int32_t day, char (&out)[8]);
// The shown month's day that is today, or 0.
int32_t TodayInShownMonth(const CalendarState& state);

// What a day cell says of the day's lesson: read, missed (a past day of today's cycle, from
// where counting begins, left unread) or nothing.
enum class DayReadMark : uint8_t { None, Read, Missed };
DayReadMark ReadMarkOf(const CalendarState& state, int32_t day);

// OK and Cancel: nothing is selected.
void CloseCalendarWithoutDay(CalendarState* state);

inline constexpr int32_t kCalendarFontHeight = 14;
inline constexpr int32_t kCalendarSmallFontHeight = 10;

// Makes the fonts on the surface and remembers its initial one; ReleaseCalendarFonts gives
// them back.
void MakeCalendarFonts(CalendarState* state, Surface& surface);
void ReleaseCalendarFonts(CalendarState* state, Surface& surface);

// The erase request: the whole client in the background colour, and everything drawn anew at
// the next DrawCalendar.
void EraseCalendar(CalendarState* state, Surface& surface);
// Draws what the flags ask for, the day grid and both highlights.
void DrawCalendar(CalendarState* state, Surface& surface);
// One day cell, plain or highlighted (the marked day), with its civil date, today's mark and
// the cursor's outline where they belong.
void DrawDayCell(const CalendarState& state, Surface& surface, int32_t day, bool highlighted);

// Cell of day d (1-31) in the grid: its outline's top-left corner.
struct GridPoint {
    int32_t x = 0;
    int32_t y = 0;
};
GridPoint DayCellOrigin(const CalendarState& state, int32_t day);

// Month index of the picker cell under (x, y), or 0.
int32_t MonthCellAt(const CalendarState& state, int32_t x, int32_t y);
