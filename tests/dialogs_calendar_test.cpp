// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The calendar dialog without a window: layout, week rows, moves, taps, keys and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "dialogs/calendar_logic.h"
#include "platform/clock.h"
#include "platform/headless/recording_surface.h"
#include "settings/theme.h"
#include "state/reader_state.h"

namespace {

// The fixed day of 1 Tishrei 5768, a leap year. Tests reach other days by adding to it: + 9 is 10
// Tishrei and + 16 is 17 Tishrei.
constexpr FixedDay kTishrei5768 = 732932;  // a Thursday

// A dialog state together with the surface it was drawn on. The state's fonts are made on that
// surface, so releasing them needs the same pair.
struct Opened {
    CalendarState state;
    RecordingSurface surface;
};

// A calendar opened on `day` in the worked 240 x 294 client, drawn once (which also places
// the header and sets the week rows).
void Open(Opened* o, FixedDay day) {
    // The date comes first because the layout depends on the shown year: a leap year splits the
    // Adar cell, a common year leaves cell 13 unnamed. Drawing comes last because it uses the
    // fonts and the layout.
    OpenCalendar(&o->state, day);
    MakeCalendarFonts(&o->state, o->surface);
    LayoutCalendar(&o->state, 240, 294, 14);
    EraseCalendar(&o->state, o->surface);
    DrawCalendar(&o->state, o->surface);
}

// Month, day and year in the field order of HebrewDate, so that one comparison covers a whole
// move, including a day cut to fit a shorter month.
HebrewDate Shown(const CalendarState& s) { return {s.shownMonth, s.shownDay, s.shownYear}; }

// Centre of day d's cell.
GridPoint DayCentre(const CalendarState& s, int32_t d) {
    // The origin depends on the first weekday of the shown month, which drawing sets. After a
    // move, call DrawCalendar before this, or the point may fall on another day. Half a cell
    // inwards keeps the point off the lines between cells.
    GridPoint at = DayCellOrigin(s, d);
    return {at.x + s.cellWidth / 2, at.y + s.cellHeight / 2};
}

}  // namespace

TEST(CalendarLayout, WorkedExample) {
    CalendarState s;
    OpenCalendar(&s, HebrewToFixed(7, 1, 5767));  // a common year
    LayoutCalendar(&s, 240, 294, 14);
    // Seven columns of 30 pixels and one closing line make the grid width of 211.
    EXPECT_EQ(s.cellWidth, 30);
    EXPECT_EQ(s.gridTop, 98);
    EXPECT_EQ(s.cellHeight, 28);
    EXPECT_EQ(s.gridWidth, 211);
    EXPECT_EQ(s.gridLeft, 15);
    // The picker has four columns: month m lies in column (m - 1) % 4 and row (m - 1) / 4. Month
    // 12 is column 3 of row 2, so its left is 16 + 3 * 52 = 172 and its top 20 + 2 * 24 = 68.
    EXPECT_EQ(s.pickerColWidth, 52);
    EXPECT_EQ(s.pickerTop, 20);
    EXPECT_EQ(s.pickerRowHeight, 24);
    EXPECT_EQ(s.pickerLeft, 16);
    EXPECT_EQ(s.adarSplit, 211);
    // Writing a cell as "left,top,right,bottom" checks four edges at once and shows all of them
    // when the comparison fails.
    auto rect = [](const MonthCell& c) {
        return std::to_string(c.left) + "," + std::to_string(c.top) + "," +
               std::to_string(c.right) + "," + std::to_string(c.bottom);
    };
    EXPECT_EQ(rect(s.cells[1]), "16,20,68,44");
    EXPECT_STREQ(s.cells[12].name, "Adar");
    EXPECT_EQ(rect(s.cells[12]), "172,68,224,92");
    EXPECT_STREQ(s.cells[13].name, "");  // a common year has 12 cells
    // Neighbours share their edge.
    EXPECT_EQ(s.cells[1].right, s.cells[2].left);
    // Month 5 sits directly under month 1, as there are four months to a row.
    EXPECT_EQ(s.cells[1].bottom, s.cells[5].top);

    // The leap pair splits the same place at adarSplit.
    OpenCalendar(&s, kTishrei5768);
    LayoutCalendar(&s, 240, 294, 14);
    EXPECT_STREQ(s.cells[12].name, "Adar I");
    EXPECT_STREQ(s.cells[13].name, "II");
    EXPECT_EQ(rect(s.cells[12]), "172,68,211,92");
    EXPECT_EQ(rect(s.cells[13]), "211,68,224,92");
}

TEST(CalendarMonth, FirstWeekdayAndWeekRows) {
    Opened o;
    Open(&o, kTishrei5768);
    const CalendarState& s = o.state;
    // Weekdays count from Sunday as 0, so Thursday is 4.
    EXPECT_EQ(s.firstWeekday, 4);
    EXPECT_EQ(s.monthLength, 30);
    // Four empty places and 30 days fill 34 places, which fit in five rows of seven.
    EXPECT_EQ(s.weekRows, 5);
    // Day d takes place firstWeekday + d - 1; its column is the remainder by 7 and its row the
    // quotient plus 1, since row 0 holds the weekday letters. Day 30 here is place 33: column 5,
    // row 5.
    EXPECT_EQ(DayCellOrigin(s, 1).x, s.gridLeft + 4 * s.cellWidth);  // row 1, column 4
    EXPECT_EQ(DayCellOrigin(s, 1).y, s.gridTop + 1 * s.cellHeight);
    EXPECT_EQ(DayCellOrigin(s, 30).x, s.gridLeft + 5 * s.cellWidth);  // row 5, column 5
    EXPECT_EQ(DayCellOrigin(s, 30).y, s.gridTop + 5 * s.cellHeight);

    Opened t;
    Open(&t, HebrewToFixed(7, 1, 5767));  // Tishrei 5767 begins on a Saturday
    EXPECT_EQ(t.state.firstWeekday, 6);
    EXPECT_EQ(t.state.monthLength, 30);
    // Starting on a Saturday, 30 days need 6 + 30 = 36 places, one more than five rows hold.
    EXPECT_EQ(t.state.weekRows, 6);
    EXPECT_EQ(DayCellOrigin(t.state, 30).x, t.state.gridLeft);  // alone in row 6, column 0
    EXPECT_EQ(DayCellOrigin(t.state, 30).y, t.state.gridTop + 6 * t.state.cellHeight);

    // On to Cheshvan: five rows, and the sixth is cleared to the background.
    t.surface.ops.clear();
    // Cheshvan begins 30 days after a Saturday, on a Monday, so even 30 days would need only 31
    // places. The operations were cleared just before, so the fill looked for below must come from
    // this redraw and not from the first erase.
    MoveCalendar(&t.state, CalendarMove::NextMonth);
    DrawCalendar(&t.state, t.surface);
    EXPECT_EQ(t.state.weekRows, 5);
    // Row 6 begins at y = 98 + 168 = 266. The rectangle starts one pixel lower, leaving the line
    // it shares with row 5, and spans the full grid width of 211.
    const Rect sixth{15, 98 + 6 * 28 + 1, 15 + 211, 98 + 7 * 28 + 1};
    EXPECT_TRUE(std::any_of(t.surface.ops.begin(), t.surface.ops.end(), [&](const DrawOp& op) {
        return op.kind == DrawOpKind::Fill && op.rect == sixth && op.colour == t.surface.buttonFace;
    }));
}

TEST(CalendarMonth, OpeningOnDayZeroShowsAndMarksToday) {
    // The clock has to be set before opening, since day 0 makes the calendar take its date from
    // the clock.
    SetFixedLocalDate(GregorianDate{10, 13, 2007});  // 1 Cheshvan 5768
    Opened o;
    Open(&o, 0);
    // The clock override is dropped once the state has its dates, so that later tests do not
    // inherit it.
    SetFixedLocalDate(std::nullopt);
    EXPECT_EQ(Shown(o.state), (HebrewDate{8, 1, 5768}));
    // The result already holds today's fixed day, not the 0 that was passed in.
    EXPECT_EQ(o.state.resultDay, GregorianToFixed(10, 13, 2007));
    EXPECT_EQ(o.state.markedDay, 1);
    EXPECT_EQ(o.state.markedMonth, 8);
    EXPECT_STREQ(o.state.cells[13].name, "II");
}

TEST(CalendarMoves, AroundNisanAdarAndElul) {
    // Months are numbered from Nisan as 1, but the year number changes at Tishrei, month 7. Going
    // from 13 to 1 therefore keeps the year, while 6 to 7 raises it. Most rows use day 5, which
    // every month has, so that only the rows about day 30 can involve shortening.
    struct Case {
        const char* name;
        HebrewDate from;
        CalendarMove move;
        HebrewDate to;
        // Whether the header must be redrawn, which is the case exactly when the move changes the
        // year.
        bool header;
    } cases[] = {
        {"previous month from Nisan of a leap year is Adar II",
         {1, 5, 5768},
         CalendarMove::PrevMonth,
         {13, 5, 5768},
         false},
        {"next month from Adar II is Nisan of the same year",
         {13, 5, 5768},
         CalendarMove::NextMonth,
         {1, 5, 5768},
         false},
        {"previous month from Nisan of a common year is Adar",
         {1, 5, 5767},
         CalendarMove::PrevMonth,
         {12, 5, 5767},
         false},
        {"next month from Elul starts the next year",
         {6, 5, 5767},
         CalendarMove::NextMonth,
         {7, 5, 5768},
         true},
        {"previous month from Tishrei ends the previous year",
         {7, 5, 5768},
         CalendarMove::PrevMonth,
         {6, 5, 5767},
         true},
        {"previous year from Adar II is Adar",
         {13, 5, 5768},
         CalendarMove::PrevYear,
         {12, 5, 5767},
         true},
        {"next year from Adar II is Adar",
         {13, 5, 5768},
         CalendarMove::NextYear,
         {12, 5, 5769},
         true},
        {"day 30 becomes 29 in a 29-day month",
         {12, 30, 5768},
         CalendarMove::NextMonth,
         {13, 29, 5768},
         false},
        {"day 30 stays in a 30-day month",
         {7, 30, 5768},
         CalendarMove::PrevYear,
         {7, 30, 5767},
         true},
    };
    for (const Case& c : cases) {
        Opened o;
        // A new calendar for each case keeps the marked day and the redraw flags of one move from
        // reaching the next.
        Open(&o, HebrewToFixed(c.from.month, c.from.day, c.from.year));
        MoveCalendar(&o.state, c.move);
        EXPECT_EQ(Shown(o.state), c.to) << c.name;
        // The result follows the shown date at once, before any day is chosen.
        EXPECT_EQ(o.state.resultDay, HebrewToFixed(c.to.month, c.to.day, c.to.year)) << c.name;
        EXPECT_EQ(FixedToHebrew(o.state.resultDay), c.to) << c.name;
        // The flags are read before any drawing, because DrawCalendar clears them.
        EXPECT_TRUE(o.state.redrawPicker) << c.name;
        EXPECT_EQ(o.state.redrawHeader, c.header) << c.name;
        // Moving never selects: the marked day stays the opening one.
        EXPECT_EQ(o.state.markedDay, c.from.day) << c.name;
        EXPECT_EQ(o.state.markedMonth, c.from.month) << c.name;
    }
}

TEST(CalendarMoves, CommonToLeapYearRefillsTheAdarGap) {
    Opened o;
    // In 5767 the single Adar cell spans the whole place. Moving to 5768 puts a dividing edge in
    // its middle, where parts of the old cell are still on the surface.
    Open(&o, HebrewToFixed(12, 1, 5767));
    EXPECT_STREQ(o.state.cells[13].name, "");
    o.surface.ops.clear();
    MoveCalendar(&o.state, CalendarMove::NextYear);
    // The move only records that the place needs clearing; the next draw does the filling.
    EXPECT_TRUE(o.state.clearAdarGap);
    EXPECT_STREQ(o.state.cells[12].name, "Adar I");
    EXPECT_STREQ(o.state.cells[13].name, "II");
    DrawCalendar(&o.state, o.surface);
    // The split is at x = 211, so the fill covers pixel columns 210 and 211. Vertically it runs
    // from 69 to 91, one pixel inside the cell edges at 68 and 92.
    const Rect gap{210, 69, 212, 91};
    // Stops here if nothing was drawn, since front() on an empty vector is undefined.
    ASSERT_FALSE(o.surface.ops.empty());
    EXPECT_EQ(o.surface.ops.front().kind, DrawOpKind::Fill);
    EXPECT_EQ(o.surface.ops.front().rect, gap);
    // The request serves one draw only, so later draws do not fill the place again.
    EXPECT_FALSE(o.state.clearAdarGap);
}

TEST(CalendarKeys, MoveMonthsAndYears) {
    // Up and Down act as Page Up and Page Down and step by months; Left and Right step by years.
    // From Tishrei, a month back also lowers the year, which is why the first two rows end in
    // 5767.
    struct Case {
        CalendarKey key;
        HebrewDate to;
    } cases[] = {
        {CalendarKey::PageUp, {6, 10, 5767}},   {CalendarKey::Up, {6, 10, 5767}},
        {CalendarKey::PageDown, {8, 10, 5768}}, {CalendarKey::Down, {8, 10, 5768}},
        {CalendarKey::Left, {7, 10, 5767}},     {CalendarKey::Right, {7, 10, 5769}},
        {CalendarKey::Other, {7, 10, 5768}},
    };
    for (const Case& c : cases) {
        Opened o;
        Open(&o, HebrewToFixed(7, 10, 5768));
        // Both sides are truth values, so this also fails if an unknown key reports a move.
        EXPECT_EQ(CalendarKeyDown(&o.state, c.key).result == CalendarTapResult::Moved,
                  c.key != CalendarKey::Other);
        EXPECT_EQ(Shown(o.state), c.to) << static_cast<int>(c.key);
    }
}

// 5767 is a common year, 5768 a leap year (Adar I of 30 days, Adar II of 29); Tevet has 29.
TEST(CalendarKeys, CursorMovesAndPicksLikeATap) {
    using K = CalendarKey;
    // The keys are pressed in order from the start date, then the day is picked. For example, 20
    // Kislev 5768 plus two weeks less a day is day 33; Kislev has 29 days that year, which leaves
    // 4 Tevet. From 30 Adar I, a year forward lands on 29 Adar 5769, and a day back gives the
    // 28th.
    struct Case {
        HebrewDate start;
        std::vector<K> keys;
        HebrewDate picked;
    } cases[] = {
        {{7, 10, 5768}, {}, {7, 10, 5768}},
        {{6, 29, 5767}, {K::CursorNextDay}, {7, 1, 5768}},   // into the new year
        {{7, 1, 5768}, {K::CursorPrevDay}, {6, 29, 5767}},   // back over it
        {{7, 3, 5768}, {K::CursorPrevWeek}, {6, 25, 5767}},  // a week back over it
        {{10, 29, 5768}, {K::CursorNextDay}, {11, 1, 5768}},
        {{10, 26, 5768}, {K::CursorNextWeek}, {11, 4, 5768}},
        {{11, 1, 5768}, {K::CursorPrevDay}, {10, 29, 5768}},
        {{12, 30, 5768}, {K::CursorNextDay}, {13, 1, 5768}},  // Adar I to Adar II
        {{12, 25, 5768}, {K::CursorNextWeek}, {13, 2, 5768}},
        {{13, 1, 5768}, {K::CursorPrevDay}, {12, 30, 5768}},
        {{13, 29, 5768}, {K::CursorNextDay}, {1, 1, 5768}},  // Adar II to Nisan
        {{1, 3, 5768}, {K::CursorPrevWeek}, {13, 25, 5768}},
        {{12, 29, 5767}, {K::CursorNextDay}, {1, 1, 5767}},  // a common year's Adar
        {{1, 1, 5767}, {K::CursorPrevDay}, {12, 29, 5767}},
        // Month and year steps carry the cursor with the shown date.
        {{7, 10, 5768}, {K::Down, K::CursorNextDay}, {8, 11, 5768}},
        {{12, 30, 5768}, {K::Right, K::CursorPrevDay}, {12, 28, 5769}},
        {{9, 20, 5768}, {K::CursorNextWeek, K::CursorNextWeek, K::CursorPrevDay}, {10, 4, 5768}},
        // Today, from a month and a year elsewhere.
        {{1, 1, 5767}, {K::CursorToday}, {9, 19, 5788}},
        {{1, 1, 5767}, {K::CursorToday, K::CursorNextWeek}, {9, 26, 5788}},
    };
    // Held for the whole loop, because the key for today asks for the date when it is pressed, not
    // when the calendar opens.
    SetFixedLocalDate(GregorianDate{12, 19, 2027});  // 19 Kislev 5788
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.start.day) + "/" + std::to_string(c.start.month) +
                                 "/" + std::to_string(c.start.year) + " +" +
                                 std::to_string(c.keys.size());
        const FixedDay start = HebrewToFixed(c.start.month, c.start.day, c.start.year);
        // Two calendars start on the same day and get the same steps. One ends with the pick key
        // and the other with a tap, and their results are then compared.
        Opened byKey;
        Opened byTap;
        Open(&byKey, start);
        Open(&byTap, start);
        for (K key : c.keys) {
            EXPECT_EQ(CalendarKeyDown(&byKey.state, key).result, CalendarTapResult::Moved) << name;
            // Drawing after each key sets the week rows of the month now shown and clears the
            // redraw flags, as between real key presses.
            DrawCalendar(&byKey.state, byKey.surface);
            // The shown month follows the cursor, which stays readable as a day.
            const HebrewDate cursor = FixedToHebrew(byKey.state.cursorDay);
            // Holds for month and year keys too, so the cursor and the shown date cannot drift
            // apart.
            EXPECT_EQ(Shown(byKey.state), cursor) << name;
            if (key == K::CursorToday) {
                // The second calendar is sent to the date by number. The match at the end thus
                // shows that the today key amounts to moving the cursor to the current date.
                MoveCursorTo(&byTap.state, GregorianToFixed(12, 19, 2027));
            } else {
                CalendarKeyDown(&byTap.state, key);
            }
        }
        EXPECT_EQ(Shown(byKey.state), c.picked) << name;
        // Even after a step into another month, the draw has used up the request.
        EXPECT_FALSE(byKey.state.redrawPicker) << name;

        const CalendarTap key = CalendarKeyDown(&byKey.state, K::Pick);
        EXPECT_EQ(key.result, CalendarTapResult::DayChosen) << name;
        EXPECT_EQ(byKey.state.resultDay, HebrewToFixed(c.picked.month, c.picked.day, c.picked.year))
            << name;
        // Unlike moving, picking also moves the mark, including its year.
        EXPECT_EQ(
            (HebrewDate{byKey.state.markedMonth, byKey.state.markedDay, byKey.state.markedYear}),
            c.picked)
            << name;

        // A tap on the same day does the very same.
        DrawCalendar(&byTap.state, byTap.surface);
        // Valid because the calendar was drawn just above, so the cell positions belong to the
        // month that holds the picked day.
        const GridPoint at = DayCentre(byTap.state, c.picked.day);
        const CalendarTap tap = TapCalendar(&byTap.state, at.x, at.y);
        EXPECT_EQ(tap.result, key.result) << name;
        // The day reported as previously marked must agree as well, whatever months lie between
        // the opening and the pick.
        EXPECT_EQ(tap.previousDay, key.previousDay) << name;
        EXPECT_EQ(byTap.state.resultDay, byKey.state.resultDay) << name;
        EXPECT_EQ(byTap.state.markedDay, byKey.state.markedDay) << name;
        EXPECT_EQ(byTap.state.markedMonth, byKey.state.markedMonth) << name;
    }
    SetFixedLocalDate(std::nullopt);
}

TEST(CalendarKeys, CrossingAYearRedrawsPickerAndHeader) {
    Opened o;
    // The last day of 5767, so a single step changes month and year together.
    Open(&o, HebrewToFixed(6, 29, 5767));
    CalendarKeyDown(&o.state, CalendarKey::CursorNextDay);
    EXPECT_TRUE(o.state.redrawPicker);
    EXPECT_TRUE(o.state.redrawHeader);
    // Clears both flags; without this draw the checks after the next key would still see the
    // requests of the first.
    DrawCalendar(&o.state, o.surface);
    CalendarKeyDown(&o.state, CalendarKey::CursorNextDay);  // within the month
    EXPECT_FALSE(o.state.redrawPicker);
    EXPECT_FALSE(o.state.redrawHeader);
    EXPECT_EQ(CalendarKeyDown(&o.state, CalendarKey::Other).result, CalendarTapResult::None);
}

TEST(CalendarTaps, PickerHeaderAndGrid) {
    Opened o;
    Open(&o, kTishrei5768);
    CalendarState& s = o.state;
    // The table below takes its header positions from this calendar, and with a width of zero the
    // arrow boxes could not be told from the gap beside them.
    ASSERT_GT(s.arrowWidth, 0);

    // Picker and header hits include the right edge, and where cells share an edge the lowest
    // month wins. Point (68, 44) touches months 1, 2, 5 and 6 and gives 1; x = 211 touches both
    // Adars and gives 12.
    struct Case {
        const char* name;
        // Client coordinates. Grid points are built as 15 + 30 * column and 98 + 28 * row plus a
        // few pixels. Day 1 is in column 4 and day 30 in column 5 of row 5, so column 2 of row 1
        // and column 6 of row 5 are empty. x = 225 is the closing line after the seven columns.
        int32_t x, y;
        CalendarTapResult result;
        HebrewDate shown;
    } cases[] = {
        {"edge between Nissan and Iyyar picks Nissan",
         68,
         30,
         CalendarTapResult::Moved,
         {1, 1, 5768}},
        {"corner shared by four cells picks the lowest",
         68,
         44,
         CalendarTapResult::Moved,
         {1, 1, 5768}},
        {"the shown month's cell changes nothing",
         150,
         60,
         CalendarTapResult::Unchanged,
         {7, 1, 5768}},
        {"Adar I and II share the split edge", 211, 80, CalendarTapResult::Moved, {12, 1, 5768}},
        {"II right of the split", 215, 80, CalendarTapResult::Moved, {13, 1, 5768}},
        {"previous year box", s.prevYearX + 1, 5, CalendarTapResult::Moved, {7, 1, 5767}},
        {"next year box", s.nextYearX + s.arrowWidth, 5, CalendarTapResult::Moved, {7, 1, 5769}},
        {"between the header boxes",
         s.prevYearX + s.arrowWidth + 3,
         5,
         CalendarTapResult::None,
         {7, 1, 5768}},
        {"weekday row", 100, 98 + 14, CalendarTapResult::None, {7, 1, 5768}},
        {"empty cell before day 1",
         15 + 30 * 2 + 5,
         98 + 28 + 5,
         CalendarTapResult::None,
         {7, 1, 5768}},
        {"empty cell after day 30",
         15 + 30 * 6 + 5,
         98 + 28 * 5 + 5,
         CalendarTapResult::None,
         {7, 1, 5768}},
        {"right border line of the grid",
         15 + 210,
         98 + 28 * 2 + 5,
         CalendarTapResult::None,
         {7, 1, 5768}},
        {"background left of the grid", 3, 200, CalendarTapResult::None, {7, 1, 5768}},
        {"below the last week row", 100, 98 + 28 * 6 + 5, CalendarTapResult::None, {7, 1, 5768}},
    };
    for (const Case& c : cases) {
        Opened fresh;
        // Opened on the same day and size as the calendar above, so the header positions in the
        // table hold here too.
        Open(&fresh, kTishrei5768);
        CalendarTap tap = TapCalendar(&fresh.state, c.x, c.y);
        EXPECT_EQ(tap.result, c.result) << c.name;
        // Also checked for taps without effect, which must leave the shown date alone.
        EXPECT_EQ(Shown(fresh.state), c.shown) << c.name;
    }
}

TEST(CalendarTaps, DayTapReturnsThatDayAndOkReturnsNothing) {
    Opened o;
    Open(&o, kTishrei5768 + 9);  // 10 Tishrei 5768
    GridPoint at = DayCentre(o.state, 17);
    o.surface.ops.clear();
    CalendarTap tap = TapCalendar(&o.state, at.x, at.y);
    EXPECT_EQ(tap.result, CalendarTapResult::DayChosen);
    // The tap reports the day that was marked before it, while the state already holds the new
    // mark.
    EXPECT_EQ(tap.previousDay, 10);
    EXPECT_EQ(o.state.resultDay, kTishrei5768 + 16);
    EXPECT_EQ(o.state.markedDay, 17);

    // After a month move, the tapped day belongs to the shown month.
    Opened m;
    Open(&m, kTishrei5768 + 9);
    MoveCalendar(&m.state, CalendarMove::NextMonth);
    // The draw brings the first weekday up to date for Cheshvan, on which the position of day 1
    // depends.
    DrawCalendar(&m.state, m.surface);
    at = DayCentre(m.state, 1);
    ASSERT_EQ(TapCalendar(&m.state, at.x, at.y).result, CalendarTapResult::DayChosen);
    EXPECT_EQ(FixedToHebrew(m.state.resultDay), (HebrewDate{8, 1, 5768}));

    // Tapping the marked day gives back the opening day.
    Opened same;
    Open(&same, kTishrei5768 + 9);
    at = DayCentre(same.state, 10);
    TapCalendar(&same.state, at.x, at.y);
    EXPECT_EQ(same.state.resultDay, kTishrei5768 + 9);

    // Closing this way sets the result to 0 even though a day had been tapped before.
    CloseCalendarWithoutDay(&same.state);
    EXPECT_EQ(same.state.resultDay, 0);
}

TEST(CalendarDraw, HighlightsAndHeader) {
    Opened o;
    Open(&o, kTishrei5768 + 9);
    // A reference, not a copy, so searches made after later draws see the new operations as well.
    const std::vector<DrawOp>& ops = o.surface.ops;
    // Collects matching centred texts in drawing order. The small font is left out because civil
    // dates use it, and a civil "10" would otherwise count as the day 10.
    auto texts = [&](const std::u16string& text) {
        std::vector<DrawOp> found;
        for (const DrawOp& op : ops) {
            if (op.kind == DrawOpKind::TextCentred && op.text == text &&
                op.font != o.state.smallFont) {
                found.push_back(op);
            }
        }
        return found;
    };
    // The shown month: drawn plain first, then highlighted white on black.
    std::vector<DrawOp> tishrei = texts(u"Tishrei");
    // The size is asserted before indexing, so a missing text ends the test instead of reading
    // past the end.
    ASSERT_EQ(tishrei.size(), 2u);
    EXPECT_EQ(tishrei[1].colour, kWhite);
    EXPECT_EQ(tishrei[1].background, kBlack);
    EXPECT_EQ(tishrei[1].font, o.surface.InitialFont());
    // The marked day: plain in the regular font, then white on black.
    std::vector<DrawOp> ten = texts(u"10");
    ASSERT_EQ(ten.size(), 2u);
    EXPECT_EQ(ten[0].font, o.state.regularFont);
    EXPECT_EQ(ten[1].colour, kWhite);
    // Days 1-9 carry their space.
    EXPECT_EQ(texts(u"1 ").size(), 1u);
    // Weekday letters in bold; the year between the two arrow boxes.
    std::vector<DrawOp> year = texts(u" 5768 ");
    ASSERT_EQ(year.size(), 1u);
    EXPECT_EQ(year[0].font, o.state.boldFont);
    std::vector<DrawOp> prev = texts(u"  <<  ");
    std::vector<DrawOp> next = texts(u"  >>  ");
    ASSERT_EQ(prev.size(), 1u);
    ASSERT_EQ(next.size(), 1u);
    // Ten pixels separate each arrow box from the year. With a year text 36 pixels wide, the year
    // starts at (240 - 36) / 2 = 102, the left box ends at 92 and the right one starts at 148.
    EXPECT_EQ(prev[0].rect.right + 10, year[0].rect.left);
    EXPECT_EQ(year[0].rect.right + 10, next[0].rect.left);
    EXPECT_EQ(year[0].rect.left, (240 - year[0].rect.Width()) / 2);

    // A later year change redraws the header with the arrow boxes where they were.
    const int32_t prevX = o.state.prevYearX;
    MoveCalendar(&o.state, CalendarMove::NextYear);
    DrawCalendar(&o.state, o.surface);
    EXPECT_EQ(o.state.prevYearX, prevX);
    // The operations were not cleared, so this count covers both draws: the new year appears once.
    EXPECT_EQ(texts(u" 5769 ").size(), 1u);

    ReleaseCalendarFonts(&o.state, o.surface);
    // Each font made for the calendar has been given back to the surface.
    EXPECT_EQ(o.surface.LiveFontCount(), 0);
}

// Tevet 5768 runs from 10 December 2007 to 7 January 2008; its 23rd is the civil 1st of January.
TEST(CalendarDraw, CivilDatesTodayAndCursor) {
    for (Theme theme : {Theme::Light, Theme::Dark}) {
        ApplyTheme(theme, false);
        // A copy, because the theme goes back to Light before the recorded colours are compared.
        const Palette p = gPalette;
        SetFixedLocalDate(GregorianDate{12, 25, 2007});  // 16 Tevet
        Opened o;
        OpenCalendar(&o.state, HebrewToFixed(10, 10, 5768));
        MakeCalendarFonts(&o.state, o.surface);
        // At this width a cell is 601 / 8 = 75 pixels wide, against 30 in the smaller client.
        LayoutCalendar(&o.state, 600, 700, 14);
        EraseCalendar(&o.state, o.surface);
        // Moves the cursor off the marked 10th, so that cursor, mark and today fall on three
        // different days.
        CalendarKeyDown(&o.state, CalendarKey::CursorNextDay);  // to the 11th
        o.surface.ops.clear();
        DrawCalendar(&o.state, o.surface);
        // Clock and theme are put back before the checks, because a failed ASSERT leaves the test
        // at once and would otherwise pass them on to later tests.
        SetFixedLocalDate(std::nullopt);
        ApplyTheme(Theme::Light, false);

        // Left and top are strict because the cell's origin lies on the grid line; right and
        // bottom may reach the next cell's origin.
        auto inCell = [&](const Rect& r, int32_t d) {
            const GridPoint at = DayCellOrigin(o.state, d);
            return r.left > at.x && r.top > at.y && r.right <= at.x + o.state.cellWidth &&
                   r.bottom <= at.y + o.state.cellHeight;
        };
        std::vector<std::u16string> small;
        bool todayBar = false;
        int cursorFrames = 0;
        for (const DrawOp& op : o.surface.ops) {
            if (op.kind == DrawOpKind::TextCentred && op.font == o.state.smallFont) {
                small.push_back(op.text);
                if (op.text == u"1 Jan") {
                    EXPECT_TRUE(inCell(op.rect, 23)) << ThemeName(theme);
                    EXPECT_EQ(op.colour, p.ink);
                }
            }
            if (op.kind == DrawOpKind::Fill && op.colour == p.heading && inCell(op.rect, 16)) {
                todayBar = true;
            }
            // Any frame in the heading colour belongs to the cursor, so one outside the 11th is an
            // error.
            if (op.kind == DrawOpKind::Frame && op.colour == p.heading) {
                EXPECT_TRUE(inCell(op.rect, 11)) << ThemeName(theme);
                ++cursorFrames;
            }
        }
        ASSERT_EQ(small.size(), 30u) << ThemeName(theme);  // the marked 10th twice
        EXPECT_EQ(small[0], u"10");                        // 1 Tevet
        EXPECT_EQ(small[21], u"31");                       // 22 Tevet
        EXPECT_EQ(small[22], u"1 Jan");
        // The second drawing of the marked day comes after all the plain days, so day d stays at
        // index d - 1. 29 Tevet is 28 days after 10 December, which is 7 January.
        EXPECT_EQ(small[28], u"7");
        EXPECT_TRUE(todayBar) << ThemeName(theme);
        EXPECT_EQ(cursorFrames, 2) << ThemeName(theme);
        // The clock was released above, so today must come from what the state kept.
        EXPECT_EQ(TodayInShownMonth(o.state), 16);

        // Back on the marked day the outline takes the paper colour against the ink.
        CalendarKeyDown(&o.state, CalendarKey::CursorPrevDay);
        o.surface.ops.clear();
        // Drawing takes its colours from the current theme, which was set back to Light above.
        ApplyTheme(theme, false);
        DrawCalendar(&o.state, o.surface);
        ApplyTheme(Theme::Light, false);
        int onMarked = 0;
        for (const DrawOp& op : o.surface.ops) {
            // No outline in the heading colour may remain, neither on the 11th nor under the mark.
            if (op.kind == DrawOpKind::Frame && op.colour == p.heading) ADD_FAILURE();
            if (op.kind == DrawOpKind::Frame && op.colour == p.paper && inCell(op.rect, 10)) {
                ++onMarked;
            }
        }
        EXPECT_EQ(onMarked, 2) << ThemeName(theme);
        ReleaseCalendarFonts(&o.state, o.surface);
    }
}

TEST(CalendarLayout, ANewWidthPlacesTheHeaderAnew) {
    Opened o;
    Open(&o, kTishrei5768);
    const int32_t prevX = o.state.prevYearX;
    // The kept position is checked without a draw, so resizing itself must not reset it when the
    // width is unchanged.
    ResizeCalendar(&o.state, 240, 400, 14);  // taller only: the boxes stay
    EXPECT_EQ(o.state.prevYearX, prevX);
    ResizeCalendar(&o.state, 480, 400, 14);
    EraseCalendar(&o.state, o.surface);
    // The new header positions come from drawing, so they can be checked only after it.
    DrawCalendar(&o.state, o.surface);
    // " 5768 " is 36 pixels: the year box at (480 - 36) / 2, the arrows 10 pixels beside it.
    EXPECT_EQ(o.state.prevYearX, 222 - 36 - 10);
    EXPECT_EQ(o.state.nextYearX, 222 + 36 + 10);
    // One pixel is added before dividing: 481 / 8 = 60, just as 241 / 8 = 30 at width 240.
    EXPECT_EQ(o.state.cellWidth, 481 / 8);
}

TEST(CalendarTheme, CellsLinesAndGroundFollowTheTheme) {
    for (Theme theme : {Theme::Sepia, Theme::Dark}) {
        ApplyTheme(theme, false);
        Opened o;
        Open(&o, kTishrei5768);
        ApplyTheme(Theme::Light, false);
        // The expected colours are looked up by theme, since the current palette is Light again by
        // now.
        const Palette& p = PaletteOf(theme, false);
        bool ground = false;
        bool paper = false;
        bool ink = false;
        for (const DrawOp& op : o.surface.ops) {
            if (op.kind == DrawOpKind::Fill && op.colour == p.face) ground = true;
            if (op.kind == DrawOpKind::Fill && op.colour == p.paper) paper = true;
            if (op.kind == DrawOpKind::TextCentred && op.colour == p.ink) ink = true;
            if (op.kind == DrawOpKind::Fill || op.kind == DrawOpKind::Frame) {
                // Neither plain white nor the surface's own button colour may appear in a fill or
                // frame, which catches a colour that does not come from the palette.
                EXPECT_NE(op.colour, kWhite) << ThemeName(theme);
                EXPECT_NE(op.colour, o.surface.buttonFace) << ThemeName(theme);
            }
        }
        EXPECT_TRUE(ground) << ThemeName(theme);
        EXPECT_TRUE(paper) << ThemeName(theme);
        EXPECT_TRUE(ink) << ThemeName(theme);
        ReleaseCalendarFonts(&o.state, o.surface);
    }
}

// Days read get a check and missed days of today's cycle a dot, in every theme, inside the
// cursor's outline and above today's bar, so that neither hides those marks; days before the
// first mark and days to come get neither.
TEST(CalendarDraw, ReadChecksAndMissedDotsBesideTodayAndTheCursor) {
    // The last row reaches a dark look through the System theme and the desktop setting, and not
    // by naming a theme.
    struct ThemeCase {
        Theme theme;
        bool desktopDark;
    } themes[] = {
        {Theme::Light, false}, {Theme::Sepia, false}, {Theme::Dark, false}, {Theme::System, true}};
    for (const ThemeCase& t : themes) {
        SCOPED_TRACE(std::string(ThemeName(t.theme)));
        // Progress lives in the global reader state, so the days read under one theme must not
        // carry over to the next.
        ResetReaderState();
        ApplyTheme(t.theme, t.desktopDark);
        const Palette p = gPalette;
        // The check uses the heading colour and the dot the ink, both on paper, so these two pairs
        // decide whether the marks can be seen.
        EXPECT_GE(ContrastRatio(p.heading, p.paper), 3.0);
        EXPECT_GE(ContrastRatio(p.ink, p.paper), 3.0);
        SetFixedLocalDate(GregorianDate{12, 25, 2007});  // 16 Tevet 5768
        // The first mark is on the 10th and today is the 16th, so the 12th, 14th and 15th count as
        // missed, while the 9th and the days after today get no mark.
        for (int day : {10, 11, 13, 16}) {
            ASSERT_TRUE(SetDayRead(&gReader.progress, HebrewToFixed(10, day, 5768), true));
        }
        Opened o;
        // Day 0 opens on today, so the 16th is both today and the marked day. Three steps back
        // then put the cursor on the 13th, another day that was read.
        OpenCalendar(&o.state, 0);
        MakeCalendarFonts(&o.state, o.surface);
        LayoutCalendar(&o.state, 600, 700, 14);
        EraseCalendar(&o.state, o.surface);
        for (int i = 0; i < 3; ++i) CalendarKeyDown(&o.state, CalendarKey::CursorPrevDay);
        o.surface.ops.clear();
        DrawCalendar(&o.state, o.surface);
        SetFixedLocalDate(std::nullopt);

        struct DayCase {
            int day;
            DayReadMark mark;
        } days[] = {{9, DayReadMark::None},  {10, DayReadMark::Read},   {12, DayReadMark::Missed},
                    {13, DayReadMark::Read}, {15, DayReadMark::Missed}, {16, DayReadMark::Read},
                    {17, DayReadMark::None}, {29, DayReadMark::None}};
        for (const DayCase& d : days) EXPECT_EQ(ReadMarkOf(o.state, d.day), d.mark) << d.day;

        const CalendarState& s = o.state;
        const int32_t bar = std::max<int32_t>(2, s.cellHeight / 12);
        // Inside the cursor's outline (inset 3-4) and above the bar of today.
        auto withinMarks = [&](const Rect& r, int32_t d) {
            const GridPoint at = DayCellOrigin(s, d);
            // Starting at 5 clears the outline pixels 3 and 4, and the right limit leaves the last
            // four pixel columns free. The bottom limit also leaves room for the height of the
            // bar.
            return r.left >= at.x + 5 && r.right <= at.x + s.cellWidth - 4 && r.top >= at.y + 5 &&
                   r.bottom <= at.y + s.cellHeight - 5 - bar;
        };
        auto inCell = [&](const Rect& r, int32_t d) {
            const GridPoint at = DayCellOrigin(s, d);
            return r.left > at.x && r.top > at.y && r.right <= at.x + s.cellWidth &&
                   r.bottom <= at.y + s.cellHeight;
        };
        // Separates the pieces of checks and dots from cell backgrounds and from today's bar,
        // which are larger than 16 pixels in at least one direction.
        auto small = [](const Rect& r) { return r.right - r.left <= 16 && r.bottom - r.top <= 16; };
        int checkOnCursor = 0, checkOnToday = 0, dots = 0, todayBars = 0, cursorFrames = 0;
        for (const DrawOp& op : o.surface.ops) {
            if (op.kind == DrawOpKind::Fill && small(op.rect)) {
                if (op.colour == p.heading && inCell(op.rect, 13)) {
                    EXPECT_TRUE(withinMarks(op.rect, 13));
                    ++checkOnCursor;
                }
                // Today is also the marked day, whose highlight has an ink ground, so its check is
                // looked for in the paper colour.
                if (op.colour == p.paper && inCell(op.rect, 16)) {
                    EXPECT_TRUE(withinMarks(op.rect, 16));
                    ++checkOnToday;
                }
                if (op.colour == p.ink && (inCell(op.rect, 12) || inCell(op.rect, 15))) {
                    // A dot is one fill with equal sides.
                    EXPECT_EQ(op.rect.right - op.rect.left, op.rect.bottom - op.rect.top);
                    ++dots;
                }
                // The 9th lies before the first mark and the other two after today. Small fills in
                // the paper colour are allowed there, as they would not show as a mark.
                for (int d : {9, 17, 20}) {
                    if (inCell(op.rect, d) && op.colour != p.paper) ADD_FAILURE() << "day " << d;
                }
            }
            if (op.kind == DrawOpKind::Fill && op.colour == p.heading && inCell(op.rect, 16) &&
                !small(op.rect)) {
                ++todayBars;
            }
            if (op.kind == DrawOpKind::Frame && op.colour == p.heading && inCell(op.rect, 13)) {
                ++cursorFrames;
            }
        }
        // A check is made of several small fills; the test asks for more than two and leaves the
        // exact number open.
        EXPECT_GT(checkOnCursor, 2);
        EXPECT_GT(checkOnToday, 2);
        // One for the 12th and one for the 15th; the 14th is missed as well but is not counted
        // above.
        EXPECT_EQ(dots, 2);
        EXPECT_EQ(todayBars, 2);  // the marked day is drawn plain, then highlighted
        EXPECT_EQ(cursorFrames, 2);
        ReleaseCalendarFonts(&o.state, o.surface);
    }
    // Theme and reader state are global, so both are put back for the tests that follow.
    ApplyTheme(Theme::Light, false);
    ResetReaderState();
}
