// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The calendar dialog's state and decisions: layout, moves, taps and keys.
#include "dialogs/calendar_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "platform/translation.h"
#include "settings/theme.h"
#include "state/reader_state.h"
#include "textview/view_draw.h"

namespace {

// Runs the calendar dialog on one CalendarState, in which days are fixed day numbers and the shown
// month, day and year are worked out from them. Taps and keys become a new day through SetShownDay
// or an answer through ChooseDay; neither draws, but moves set redraw flags that DrawCalendar
// obeys and then clears. OpenCalendar resets the whole state, so fonts and layout must follow it.
// LayoutCalendar must run before drawing or hit testing, and the first drawing of the header also
// places the year arrows that TapCalendar tests.
constexpr const char* kPickerNames[12] = {"",         "Nissan", "Iyyar", "Sivan",
                                          "Tammuz",   "Av",     "Elul",  "Tishrei",
                                          "Cheshvan", "Kislev", "Teves", "Shevat"};

constexpr const char* kCivilMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// One letter a weekday, Sunday first, in the reader's language.
const char* WeekdayLetters() {
    const char* letters = TrBytes(kWeekdayLetters);
    // DrawCalendar takes one byte per weekday by its offset, so a translation of any other length
    // than seven bytes is passed over for the built-in letters.
    return std::strlen(letters) == 7 ? letters : kWeekdayLetters;
}

// The remainder of a negative number is negative in C++; adding 7 and reducing again keeps the
// result from 0 to 6, so -1 gives 6.
int32_t Mod7(int32_t value) { return ((value % 7) + 7) % 7; }

FixedDay Today() {
    GregorianDate today = ReadDeviceDate();
    return GregorianToFixed(today.month, today.day, today.year);
}

// Slots 12 and 13 are copies of the common or the leap pair. In a common year slot 13 has an empty
// name, which ends the loops over the picker at slot 12.
void CopyAdarPair(CalendarState* state, bool leap) {
    state->cells[12] = state->adarCells[leap][0];
    state->cells[13] = state->adarCells[leap][1];
}

// Clamps instead of wrapping, so on a very small window -3 becomes 0 and not a huge coordinate.
uint16_t U16(int32_t value) {
    return static_cast<uint16_t>(value < 0 ? 0 : (value > 0xFFFF ? 0xFFFF : value));
}

// Ends every move: the day carried along stays inside the new month.
void ShowMonth(CalendarState* state, int32_t month, int32_t year) {
    int32_t day = state->shownDay;
    // A month has 29 or 30 days, so only day 30 can fall outside. It becomes 29 and stays 29 when
    // the next move reaches a longer month.
    if (day == 30 && HebrewMonthLength(month, year) < 30) day = 29;
    // This has to be read before SetShownDay overwrites the shown year.
    bool yearChanged = year != state->shownYear;
    state->shownDay = day;
    SetShownDay(state, HebrewToFixed(month, day, year), false);
    state->redrawPicker = true;
    if (yearChanged) state->redrawHeader = true;
}

}  // namespace

// Everything earlier is lost here, font handles and layout included. A day of 0 opens the calendar
// on today.
void OpenCalendar(CalendarState* state, FixedDay day) {
    *state = CalendarState{};
    for (int k = 1; k <= 11; ++k) state->cells[k].name = TrBytes(kPickerNames[k]);
    state->adarCells[0][0].name = TrBytes("Adar");
    state->adarCells[0][1].name = "";
    state->adarCells[1][0].name = TrBytes("Adar I");
    state->adarCells[1][1].name = "II";
    state->today = Today();
    SetShownDay(state, day, true);
}

// Derives the shown month, day, year, first weekday and length from one fixed day, with 0 standing
// for today. The answer and the cursor move together with it, so paging to another month changes
// the answer too.
void SetShownDay(CalendarState* state, FixedDay day, bool opening) {
    bool tookToday = false;
    if (day == 0) {
        day = Today();
        tookToday = true;
    }
    state->resultDay = day;
    state->cursorDay = day;
    HebrewDate shown = FixedToHebrew(day);
    state->shownMonth = shown.month;
    state->shownDay = shown.day;
    state->shownYear = shown.year;
    // Goes back to the first of the month and takes its weekday. If day 100 is the 15th, the first
    // is day 86, and 86 modulo 7 is 2, a Tuesday.
    state->firstWeekday = static_cast<uint8_t>(Mod7(day - shown.day + 1));
    bool leap = IsHebrewLeapYear(shown.year);
    // The comparison needs the old isLeap, which is updated further down. Opening forces the copy
    // even when the leap state is unchanged, since slots 12 and 13 have not been filled yet.
    if (leap != state->isLeap || opening || tookToday) {
        CopyAdarPair(state, leap);
        state->redrawPicker = true;
        // Only opening sets the mark here. Later moves leave it on its day, so it disappears with
        // its month and is there again on return.
        if (opening) {
            state->markedMonth = shown.month;
            state->markedDay = shown.day;
            state->markedYear = shown.year;
        }
        // A common year draws one wide box where a leap year has two, so the strip between the two
        // must be wiped of the old box.
        if (leap) state->clearAdarGap = true;
    }
    state->isLeap = leap;
    state->monthLength = static_cast<uint8_t>(HebrewMonthLength(shown.month, shown.year));
}

// Works out all places from the client size in whole pixels. For 240 by 320 with a bold height of
// 16, cells are 30 by 30, the grid starts at 15, 107, and the picker's columns are 52 wide and its
// rows 27 high.
void LayoutCalendar(CalendarState* state, int32_t width, int32_t height, int32_t boldHeight) {
    CalendarState& s = *state;
    s.clientWidth = width;
    s.clientHeight = height;
    const int32_t w1 = width + 1;
    const int32_t h1 = height + 1;
    s.cellWidth = w1 / 8;
    s.gridTop = (3 * h1) / 9;
    // Seven rows share the height: the weekday letters and up to six weeks.
    s.cellHeight = (height - s.gridTop) / 7;
    s.gridWidth = 7 * s.cellWidth + 1;
    s.gridLeft = (w1 - s.gridWidth) / 2;
    s.headerTop = 2;
    s.headerHeight = boldHeight;
    s.pickerColWidth = ((7 * w1) / 8) / 4;
    s.pickerTop = s.headerTop + s.headerHeight + 4;
    s.pickerRowHeight = (s.gridTop - s.pickerTop - 4) / 3;
    s.pickerLeft = (w1 - (4 * s.pickerColWidth + 1)) / 2;
    // Splits the fourth picker column at three quarters of its width. With a column of 52 and a
    // left edge of 16 that is 16 + 156 + 39 = 211, which leaves the narrow quarter for the second
    // Adar.
    s.adarSplit = s.pickerLeft + 3 * s.pickerColWidth + (3 * s.pickerColWidth) / 4;

    // Fills four columns row by row: slot 7 lands in column 2 of row 1, counting from 0.
    // Neighbours share their edge coordinate.
    auto place = [&s](MonthCell* cell, int32_t k) {
        int32_t column = (k - 1) % 4;
        int32_t row = (k - 1) / 4;
        int32_t left = s.pickerLeft + column * s.pickerColWidth;
        int32_t top = s.pickerTop + row * s.pickerRowHeight;
        cell->left = U16(left);
        cell->right = U16(left + s.pickerColWidth);
        cell->top = U16(top);
        cell->bottom = U16(top + s.pickerRowHeight);
    };
    for (int32_t k = 1; k <= 11; ++k) place(&s.cells[k], k);
    for (int leap = 0; leap < 2; ++leap) {
        // Both cells of a pair first get the whole of place 12; the leap pair is then cut at the
        // split, while the common pair keeps the full width.
        place(&s.adarCells[leap][0], 12);
        place(&s.adarCells[leap][1], 12);
    }
    s.adarCells[1][0].right = U16(s.adarSplit);
    s.adarCells[1][1].left = U16(s.adarSplit);
    // The slots in use are copies, so they must be taken again after the pairs have moved.
    CopyAdarPair(state, s.isLeap);
}

void ResizeCalendar(CalendarState* state, int32_t width, int32_t height, int32_t boldHeight) {
    // The old width is compared before the layout replaces it. A change of height alone does not
    // move the arrows sideways, so they keep their places.
    const bool replace = state->arrowWidth != 0 && width != state->clientWidth;
    LayoutCalendar(state, width, height, boldHeight);
    if (replace) {
        // Zero means not yet placed: the next drawing of the header measures the arrows and places
        // them again.
        state->arrowWidth = 0;
        state->prevYearX = 0;
        state->nextYearX = 0;
    }
}

// Six rows are needed only when a 30-day month starts on a Saturday: 6 blanks and 30 days make 36
// cells. A Friday start with 30 days, or a Saturday start with 29, fills exactly 35.
uint8_t WeekRowsFor(uint8_t firstWeekday, uint8_t monthLength) {
    return (firstWeekday == 6 && monthLength == 30) ? 6 : 5;
}

// Stores the new count and returns true only on the step from six rows to five, when the old sixth
// row is still on the surface. TapCalendar uses the stored count.
bool UpdateWeekRows(CalendarState* state) {
    uint8_t rows = WeekRowsFor(state->firstWeekday, state->monthLength);
    bool clearSixth = state->weekRows == 6 && rows == 5;
    state->weekRows = rows;
    return clearSixth;
}

int32_t FormatCalendarYear(CalendarState* state) {
    int n = std::snprintf(state->text, sizeof state->text, " %d ", state->shownYear);
    if (n < 0) n = 0;
    // snprintf returns the length the full text would have had, so a cut-off text must be counted
    // by what the buffer holds, less its terminator.
    if (n >= static_cast<int>(sizeof state->text)) n = sizeof state->text - 1;
    return n;
}

// Centres the year in the width, but places the arrows once and then leaves them, so they do not
// shift as years of different widths go by. With a client of 240, a year of 40 and an arrow of 20,
// the year starts at 100 and the arrows at 70 and 150.
int32_t PlaceHeader(CalendarState* state, int32_t yearWidth, int32_t arrowWidth) {
    int32_t yearX = (state->clientWidth - yearWidth) / 2;
    if (state->arrowWidth == 0) {
        state->arrowWidth = arrowWidth;
        state->nextYearX = yearX + yearWidth + 10;
        state->prevYearX = yearX - arrowWidth - 10;
    }
    return yearX;
}

void MoveCalendar(CalendarState* state, CalendarMove move) {
    int32_t month = state->shownMonth;
    int32_t year = state->shownYear;
    // Months count from Nissan as 1, but the year number changes between months 6 and 7. Stepping
    // over the end of the list therefore keeps the year.
    const int32_t lastMonth = state->isLeap ? 13 : 12;
    switch (move) {
        case CalendarMove::PrevMonth:
            if (month == 1) {
                month = lastMonth;
            } else if (month == 7) {
                // Going back from Tishrei leads to Elul of the year before.
                month = 6;
                --year;
            } else {
                --month;
            }
            break;
        case CalendarMove::NextMonth:
            if (month == lastMonth) {
                month = 1;
            } else if (month == 6) {
                month = 7;
                ++year;
            } else {
                ++month;
            }
            break;
        case CalendarMove::PrevYear:
        case CalendarMove::NextYear:
            year += move == CalendarMove::PrevYear ? -1 : 1;
            // Month 13 exists only in leap years, so Adar II becomes the single Adar. In the other
            // direction month 12 stays 12 and is shown as Adar I.
            if (month == 13 && !IsHebrewLeapYear(year)) month = 12;
            break;
    }
    ShowMonth(state, month, year);
}

void PickMonth(CalendarState* state, int32_t month) { ShowMonth(state, month, state->shownYear); }

// Returns the month number under the point, or 0 for none. Edges count as inside on both sides, so
// on an edge shared by two cells the lower number wins.
int32_t MonthCellAt(const CalendarState& state, int32_t x, int32_t y) {
    for (int32_t k = 1; k < kMonthCellSlots && state.cells[k].name && state.cells[k].name[0]; ++k) {
        const MonthCell& c = state.cells[k];
        if (c.left <= x && x <= c.right && c.top <= y && y <= c.bottom) return k;
    }
    return 0;
}

namespace {

// A day of the shown month taken as the dialog's answer, by a tap or by the cursor.
CalendarTap ChooseDay(CalendarState* state, int32_t d) {
    CalendarState& s = *state;
    CalendarTap tap;
    // The old day goes back to the caller, and it must be saved before shownDay is replaced.
    tap.previousDay = s.shownDay;
    // The answer and the shown day name the same day, so their common shift is enough: with day
    // 1000 shown as the 10th, choosing the 14th gives 1004. This must come before shownDay
    // changes.
    s.resultDay += d - s.shownDay;
    s.cursorDay = s.resultDay;
    s.shownDay = d;
    s.markedMonth = s.shownMonth;
    s.markedDay = d;
    s.markedYear = s.shownYear;
    tap.result = CalendarTapResult::DayChosen;
    return tap;
}

}  // namespace

// Tries the month picker, then the year arrows, then the day grid; the first hit decides. A tap
// that hits nothing returns the default result and changes nothing.
CalendarTap TapCalendar(CalendarState* state, int32_t x, int32_t y) {
    CalendarState& s = *state;
    CalendarTap tap;
    // Stylus coordinates are unsigned on the device; nothing lies left of or above the client.
    if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return tap;

    if (int32_t month = MonthCellAt(s, x, y)) {
        if (month == s.shownMonth) {
            tap.result = CalendarTapResult::Unchanged;
        } else {
            PickMonth(state, month);
            tap.result = CalendarTapResult::Moved;
        }
        return tap;
    }

    if (s.headerTop <= y && y <= s.headerTop + s.headerHeight) {
        if (s.prevYearX <= x && x <= s.prevYearX + s.arrowWidth) {
            MoveCalendar(state, CalendarMove::PrevYear);
            tap.result = CalendarTapResult::Moved;
            return tap;
        }
        if (s.nextYearX <= x && x <= s.nextYearX + s.arrowWidth) {
            MoveCalendar(state, CalendarMove::NextYear);
            tap.result = CalendarTapResult::Moved;
            return tap;
        }
    }

    // Before a layout, or in a window too small for cells, there is no grid to hit, and the
    // divisions below would divide by zero.
    if (s.cellWidth <= 0 || s.cellHeight <= 0) return tap;
    const int32_t dx = x - s.gridLeft;
    // Leaves out the row of weekday letters, so a tap on them gives a negative value and is
    // refused.
    const int32_t dy = y - s.gridTop - s.cellHeight;
    // The signs are tested before dividing, because division rounds towards zero and would put a
    // point just left of the grid into column 0.
    if (0 <= dx && dx < 7 * s.cellWidth && 0 <= dy && dy < s.weekRows * s.cellHeight) {
        // The reverse of DayCellOrigin. With the first on weekday 2, a tap in week row 1, column 4
        // gives 7 + 4 - 2 + 1 = 10. Blank cells before the first or after the last day fall
        // outside the range tested next.
        int32_t d = 7 * (dy / s.cellHeight) + dx / s.cellWidth - s.firstWeekday + 1;
        if (1 <= d && d <= s.monthLength) tap = ChooseDay(state, d);
    }
    return tap;
}

// Unlike a month move, this goes to an exact day and may cross into another month or year. The old
// month and year are saved first, to see whether the picker's highlight or the header is out of
// date.
void MoveCursorTo(CalendarState* state, FixedDay day) {
    const int32_t month = state->shownMonth;
    const int32_t year = state->shownYear;
    SetShownDay(state, day, false);
    if (state->shownMonth != month || state->shownYear != year) state->redrawPicker = true;
    if (state->shownYear != year) state->redrawHeader = true;
}

CalendarTap CalendarKeyDown(CalendarState* state, CalendarKey key) {
    CalendarTap moved;
    moved.result = CalendarTapResult::Moved;
    switch (key) {
        case CalendarKey::PageUp:
        case CalendarKey::Up: MoveCalendar(state, CalendarMove::PrevMonth); return moved;
        case CalendarKey::PageDown:
        case CalendarKey::Down: MoveCalendar(state, CalendarMove::NextMonth); return moved;
        case CalendarKey::Left: MoveCalendar(state, CalendarMove::PrevYear); return moved;
        case CalendarKey::Right: MoveCalendar(state, CalendarMove::NextYear); return moved;
        case CalendarKey::CursorPrevDay: MoveCursorTo(state, state->cursorDay - 1); return moved;
        case CalendarKey::CursorNextDay: MoveCursorTo(state, state->cursorDay + 1); return moved;
        case CalendarKey::CursorPrevWeek: MoveCursorTo(state, state->cursorDay - 7); return moved;
        case CalendarKey::CursorNextWeek: MoveCursorTo(state, state->cursorDay + 7); return moved;
        case CalendarKey::CursorToday:
            // The date is read again, so a dialog left open past midnight goes to the new day and
            // draws its bar there.
            state->today = Today();
            MoveCursorTo(state, state->today);
            return moved;
        // Answers with the day under the cursor and marks it, just as a tap on its cell would.
        case CalendarKey::Pick: return ChooseDay(state, state->shownDay);
        case CalendarKey::Other: break;
    }
    return {};
}

int32_t CivilDayLabel(const CalendarState& state, int32_t day, char (&out)[8]) {
    // The cursor's fixed day less its day of the month is the day before the first; adding the
    // wanted day gives that day's fixed number without another Hebrew conversion.
    const GregorianDate civil = FixedToGregorian(state.cursorDay - state.shownDay + day);
    // The first of a civil month carries the month's name, as in "1 Jan", and other days are bare
    // numbers. The range test also guards the index into the names.
    int n = civil.day == 1 && 1 <= civil.month && civil.month <= 12
                ? std::snprintf(out, sizeof out, "1 %s", TrBytes(kCivilMonthNames[civil.month - 1]))
                : std::snprintf(out, sizeof out, "%d", civil.day);
    if (n < 0) n = 0;
    // A long translated month name is cut to the seven bytes that fit before the terminator, and
    // the count must match.
    if (n >= static_cast<int>(sizeof out)) n = sizeof out - 1;
    return n;
}

// Today's day number in the shown month, or 0 when it lies outside. With the cursor on day 1000 as
// the 10th, today 1005 is the 15th. Days start at 1, so 0 matches no cell.
int32_t TodayInShownMonth(const CalendarState& state) {
    const int32_t d = state.today - (state.cursorDay - state.shownDay);
    return 1 <= d && d <= state.monthLength ? d : 0;
}

// Moves change the answer as they go, so closing without a choice must clear it; 0 stands for no
// day.
void CloseCalendarWithoutDay(CalendarState* state) { state->resultDay = 0; }

GridPoint DayCellOrigin(const CalendarState& state, int32_t day) {
    // Counts cells from the Sunday of the first week. With the first on weekday 2, day 10 has p =
    // 11: column 4 of week row 1, which is the third row of the grid below the letters.
    int32_t p = state.firstWeekday + day - 1;
    return {state.gridLeft + (p % 7) * state.cellWidth,
            state.gridTop + (1 + p / 7) * state.cellHeight};
}

namespace {

const uint8_t* Bytes(const char* text) { return reinterpret_cast<const uint8_t*>(text); }

int32_t Length(const char* text) {
    int32_t n = 0;
    while (text[n]) ++n;
    return n;
}

// The cell's box, one pixel inside its place so that neighbours are two pixels apart.
Rect PickerBox(const MonthCell& cell) {
    return {cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
}

// Fills its box before writing, so the highlighted form can be drawn straight over the plain one.
// The font selected before is put back for the caller.
void DrawPickerCell(const CalendarState& s, Surface& surface, const MonthCell& cell,
                    bool highlighted) {
    const Colour inside = highlighted ? gPalette.ink : gPalette.paper;
    const Colour ink = highlighted ? gPalette.paper : gPalette.ink;
    const Rect box = PickerBox(cell);
    surface.FillRect(box, inside);
    surface.FrameRect(box, ink);
    FontHandle before = surface.SelectFont(s.initialFont);
    DrawColouredRun(surface, Bytes(cell.name), Length(cell.name), cell.left + 1, cell.top + 1,
                    cell.right - cell.left - 1, cell.bottom - cell.top - 1, ink, inside);
    surface.SelectFont(before);
}

// Grid cell outline at column j, row i: lines shared with the neighbours.
void DrawGridCell(const CalendarState& s, Surface& surface, int32_t x, int32_t y) {
    // The extra pixel puts the right and bottom lines on the next cell's left and top lines, so
    // the lines between cells are one pixel wide.
    const Rect cell{x, y, x + s.cellWidth + 1, y + s.cellHeight + 1};
    surface.FillRect(cell, gPalette.paper);
    surface.FrameRect(cell, gPalette.ink);
}

// A header box: a one-pixel black frame around a white text field of width textWidth.
void DrawHeaderBox(const CalendarState& s, Surface& surface, int32_t x, const char* text,
                   int32_t count, int32_t textWidth) {
    surface.FillRect({x - 1, s.headerTop - 1, x + textWidth + 1, s.headerTop + s.headerHeight + 1},
                     gPalette.ink);
    DrawColouredRun(surface, Bytes(text), count, x, s.headerTop, textWidth, s.headerHeight,
                    gPalette.ink, gPalette.paper);
}

}  // namespace

// Call this after OpenCalendar, which resets the handles. The font found on the surface is kept,
// both for drawing highlighted cells and for restoring it at the end.
void MakeCalendarFonts(CalendarState* state, Surface& surface) {
    state->initialFont = surface.SelectedFont();
    state->regularFont = surface.CreateFont(u"", kCalendarFontHeight, kWeightNormal);
    state->boldFont = surface.CreateFont(u"", kCalendarFontHeight, kWeightBold);
    state->smallFont = surface.CreateFont(u"", kCalendarSmallFontHeight, kWeightNormal);
}

void ReleaseCalendarFonts(CalendarState* state, Surface& surface) {
    // The original font is selected first, so that none of the three is in use on the surface when
    // it is released.
    surface.SelectFont(state->initialFont);
    surface.ReleaseFont(state->regularFont);
    surface.ReleaseFont(state->boldFont);
    surface.ReleaseFont(state->smallFont);
    state->regularFont = FontHandle::None;
    state->boldFont = FontHandle::None;
    state->smallFont = FontHandle::None;
}

void EraseCalendar(CalendarState* state, Surface& surface) {
    surface.FillRect({0, 0, state->clientWidth, state->clientHeight}, FaceColour(surface));
    // After the fill nothing old is left, so the picker and header must be drawn in full and there
    // is no gap to clear. The grid needs no flag, because DrawCalendar draws it on each call.
    state->redrawPicker = true;
    state->redrawHeader = true;
    state->clearAdarGap = false;
}

namespace {

// The read mark in the cell's lower right corner, above where today's bar lies: a check of
// two strokes for a day read, a small square dot for a day missed.
void DrawReadMark(const CalendarState& s, Surface& surface, GridPoint at, DayReadMark mark,
                  Colour check, Colour dotColour) {
    if (mark == DayReadMark::None) return;
    const int32_t bar = std::max<int32_t>(2, s.cellHeight / 12);
    // A quarter of the smaller cell side, held between 6 and 14 pixels. A cell of 30 by 30 gives a
    // mark of 7 and a bar of 2.
    const int32_t size = std::clamp<int32_t>(std::min(s.cellWidth, s.cellHeight) / 4, 6, 14);
    const int32_t right = at.x + s.cellWidth - 6;
    // Today's bar begins 5 + bar pixels above the cell's foot, so the mark ends two pixels over
    // it.
    const int32_t bottom = at.y + s.cellHeight - 7 - bar;
    if (mark == DayReadMark::Missed) {
        const int32_t dot = std::max<int32_t>(4, size / 2);
        const int32_t x = right - size / 2 - dot / 2;
        const int32_t y = bottom - size / 2 - dot / 2;
        surface.FillRect({x, y, x + dot, y + dot}, dotColour);
        return;
    }
    const Colour colour = check;
    const int32_t pen = std::max<int32_t>(2, size / 5);
    const int32_t left = right - size;
    const int32_t top = bottom - size;
    // The short stroke falls from a third of the way down the left to the foot at a third of
    // the width; the long one rises from there to the top right.
    const int32_t footX = left + size / 3;
    for (int32_t x = left; x <= footX; ++x) {
        // Each column of the stroke is a small filled block whose height is found by whole-number
        // interpolation. The lower limit of 1 keeps the divisor from being zero in both strokes.
        const int32_t y =
            top + size / 2 + (x - left) * (size / 2) / std::max<int32_t>(1, footX - left);
        surface.FillRect({x, y - pen, x + pen, y}, colour);
    }
    for (int32_t x = footX; x <= right - pen; ++x) {
        const int32_t y = bottom - (x - footX) * size / std::max<int32_t>(1, right - pen - footX);
        surface.FillRect({x, y - pen, x + pen, y}, colour);
    }
}

}  // namespace

DayReadMark ReadMarkOf(const CalendarState& s, int32_t day) {
    if (day < 1 || day > s.monthLength || s.today == 0) return DayReadMark::None;
    const FixedDay fixed = HebrewToFixed(s.shownMonth, day, s.shownYear);
    // A read day keeps its check whatever else holds for it, even when it is skipped or lies after
    // today.
    if (IsDayRead(gReader.progress, fixed)) return DayReadMark::Read;
    // Today is not yet missed. Earlier days count from the start of counting onwards, and neither
    // a skipped day nor one in a damaged cycle is shown as missed.
    if (fixed < s.today && fixed >= CountingStart(gReader.progress, s.today) &&
        !IsCycleDamaged(gReader.progress, fixed) && !IsDaySkipped(gReader.progress, fixed)) {
        return DayReadMark::Missed;
    }
    return DayReadMark::None;
}

void DrawDayCell(const CalendarState& s, Surface& surface, int32_t day, bool highlighted) {
    if (day < 1 || day > s.monthLength) return;
    const GridPoint at = DayCellOrigin(s, day);
    // The labels stand in one string with two characters a day, so day 10 starts at offset 18.
    const uint8_t* label = Bytes(kDayLabels) + 2 * (day - 1);
    if (highlighted) {
        // Starts one pixel in, so the grid lines around the cell remain.
        surface.FillRect({at.x + 1, at.y + 1, at.x + s.cellWidth, at.y + s.cellHeight},
                         gPalette.ink);
        FontHandle before = surface.SelectFont(s.initialFont);
        DrawColouredRun(surface, label, 2, at.x + 1, at.y + 1, s.cellWidth, s.cellHeight,
                        gPalette.paper, gPalette.ink);
        surface.SelectFont(before);
    } else {
        DrawGridCell(s, surface, at.x, at.y);
        FontHandle before = surface.SelectFont(s.regularFont);
        DrawColouredRun(surface, label, 2, at.x + 1, at.y + 1, s.cellWidth - 2, s.cellHeight - 2,
                        gPalette.ink, gPalette.paper);
        surface.SelectFont(before);
    }
    const Colour ink = highlighted ? gPalette.paper : gPalette.ink;
    const Colour inside = highlighted ? gPalette.ink : gPalette.paper;

    // The civil date, small, in the top right corner, inside the cursor's outline.
    if (s.smallFont != FontHandle::None) {
        char civil[8];
        int32_t count = CivilDayLabel(s, day, civil);
        FontHandle before = surface.SelectFont(s.smallFont);
        int32_t width = s.cellWidth - 14;
        // The width goes in as the limit, 7 pixels short of the cell on each side, and serves
        // afterwards as the text's own width, which sets it against the right edge.
        MeasureFit(surface, Bytes(civil), width, count);
        const int32_t height = surface.GetFontMetrics().charHeight;
        // The civil date is left out when it would reach half the cell's height, where it would
        // run into the day's label; a cell of 30 needs a height below 15.
        if (count > 0 && height < s.cellHeight / 2) {
            DrawColouredRun(surface, Bytes(civil), count, at.x + s.cellWidth - 7 - width, at.y + 7,
                            width, height, ink, inside);
        }
        surface.SelectFont(before);
    }

    // Today: a bar along the foot of the cell.
    if (day == TodayInShownMonth(s)) {
        const int32_t bar = std::max<int32_t>(2, s.cellHeight / 12);
        surface.FillRect({at.x + 6, at.y + s.cellHeight - 5 - bar, at.x + s.cellWidth - 5,
                          at.y + s.cellHeight - 5},
                         gPalette.heading);
    }

    DrawReadMark(s, surface, at, ReadMarkOf(s, day),
                 highlighted ? gPalette.paper : gPalette.heading, ink);

    // The cursor: a two-pixel outline a little inside the cell's lines; the marked cell gets it
    // when it is drawn highlighted.
    const bool marked =
        s.markedYear == s.shownYear && s.markedMonth == s.shownMonth && s.markedDay == day;
    // DrawCalendar draws the marked day twice, plain and then highlighted. Skipping the outline in
    // the plain pass leaves it to the second one, which would paint over it anyway.
    if (s.cursorDay != 0 && day == s.shownDay && (highlighted || !marked)) {
        // Two one-pixel frames, one inside the other, make the two-pixel line.
        for (int32_t inset = 3; inset <= 4; ++inset) {
            surface.FrameRect({at.x + inset, at.y + inset, at.x + s.cellWidth + 1 - inset,
                               at.y + s.cellHeight + 1 - inset},
                              ink == gPalette.ink ? gPalette.heading : ink);
        }
    }
}

void DrawCalendar(CalendarState* state, Surface& surface) {
    CalendarState& s = *state;
    const Colour background = FaceColour(surface);

    if (s.redrawPicker) {
        // The strip around the split is cleared before the two leap boxes are drawn, and only when
        // slot 13 is in use.
        if (s.clearAdarGap && s.cells[13].name && s.cells[13].name[0]) {
            surface.FillRect(
                {s.adarSplit - 1, s.cells[13].top + 1, s.adarSplit + 1, s.cells[13].bottom - 1},
                background);
        }
        for (int32_t k = 1; k < kMonthCellSlots && s.cells[k].name && s.cells[k].name[0]; ++k) {
            DrawPickerCell(s, surface, s.cells[k], false);
        }
    }

    // The row count is brought up to date here, before the grid loop and the day cells depend on
    // it.
    if (UpdateWeekRows(state)) {
        // The area starts one pixel below the line that closes the fifth week, so that line is
        // kept. With the grid at 107 and cells of 30 it runs from 288 to 318.
        surface.FillRect({s.gridLeft, s.gridTop + 6 * s.cellHeight + 1, s.gridLeft + s.gridWidth,
                          s.gridTop + 7 * s.cellHeight + 1},
                         background);
    }
    // Row 0 holds the weekday letters, so the loop runs one past the number of weeks. Blank cells
    // are drawn too, which removes days left from the month shown before.
    for (int32_t i = 0; i <= s.weekRows; ++i) {
        for (int32_t j = 0; j < 7; ++j) {
            DrawGridCell(s, surface, s.gridLeft + j * s.cellWidth, s.gridTop + i * s.cellHeight);
        }
    }
    FontHandle before = surface.SelectFont(s.boldFont);
    for (int32_t j = 0; j < 7; ++j) {
        DrawColouredRun(surface, Bytes(WeekdayLetters()) + j, 1, s.gridLeft + j * s.cellWidth + 1,
                        s.gridTop + 1, s.cellWidth - 2, s.cellHeight - 2, gPalette.ink,
                        gPalette.paper);
    }
    surface.SelectFont(before);
    for (int32_t d = 1; d <= s.monthLength; ++d) DrawDayCell(s, surface, d, false);

    // The shown month and the marked day come after the plain cells, because their highlight is
    // painted over them.
    if (s.shownMonth >= 1 && s.shownMonth < kMonthCellSlots && s.cells[s.shownMonth].name &&
        s.cells[s.shownMonth].name[0]) {
        DrawPickerCell(s, surface, s.cells[s.shownMonth], true);
    }
    if (s.markedYear == s.shownYear && s.markedMonth == s.shownMonth) {
        DrawDayCell(s, surface, s.markedDay, true);
    }

    if (s.redrawHeader) {
        before = surface.SelectFont(s.boldFont);
        int32_t count = FormatCalendarYear(state);
        int32_t yearWidth = s.clientWidth;
        MeasureFit(surface, Bytes(s.text), yearWidth, count);
        int32_t arrowWidth = 0;
        // The arrows are measured only while they have no place. Otherwise 0 is passed on, and
        // PlaceHeader does not use it.
        if (s.arrowWidth == 0) {
            int32_t arrowCount = Length(kPrevYearText);
            // A limit this large leaves the text's own width as the result. The width of the left
            // arrow's text then serves for both arrows.
            arrowWidth = INT16_MAX;
            MeasureFit(surface, Bytes(kPrevYearText), arrowWidth, arrowCount);
        }
        // The arrow places must be set before the boxes are drawn from them.
        const int32_t yearX = PlaceHeader(state, yearWidth, arrowWidth);
        DrawHeaderBox(s, surface, s.prevYearX, kPrevYearText, Length(kPrevYearText), s.arrowWidth);
        DrawHeaderBox(s, surface, yearX, s.text, count, yearWidth);
        DrawHeaderBox(s, surface, s.nextYearX, kNextYearText, Length(kNextYearText), s.arrowWidth);
        surface.SelectFont(before);
    }

    // The requests have been met; until a move or an erase sets them again, a redraw leaves out
    // the header and the plain month cells.
    s.redrawPicker = false;
    s.redrawHeader = false;
    s.clearAdarGap = false;
}
