// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The Catch Up list, the caught-up sentence and the year grid's names and colours.
#include "dialogs/catch_up_logic.h"

#include <cstdio>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "dialogs/search_logic.h"
#include "platform/translation.h"
#include "textview/search_list.h"

namespace {

// Turns study progress and day numbers into the text and colours that the dialogs show, without
// drawing anything itself. Dates, month names and range lines start as byte strings and pass
// through one helper that maps each byte to one UTF-16 unit with SearchChar. The row, sentence,
// day-name and figure builders then join those pieces, mostly through translated templates.
// Nothing here is kept between calls.
std::u16string FromBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) text.push_back(SearchChar(static_cast<uint8_t>(c)));
    return text;
}

std::u16string HebrewText(FixedDay day) {
    // Sized from the CurrentDay field that holds the same title. Only the returned length is
    // converted, so the unused tail of the buffer never reaches the text.
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t length = FormatDateTitle(FixedToHebrew(day), title);
    return FromBytes({reinterpret_cast<const char*>(title), static_cast<size_t>(length)});
}

std::u16string CivilText(FixedDay day) {
    const GregorianDate civil = FixedToGregorian(day);
    char text[16];
    // The casts make the arguments match %d whatever the width of the date fields. The usual ten
    // characters and the terminator fit in 16 bytes, and snprintf would cut anything longer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(civil.year),
                  static_cast<int>(civil.month), static_cast<int>(civil.day));
    return FromBytes(text);
}

std::u16string RangeText(FixedDay day) {
    const HebrewDate hebrew = FixedToHebrew(day);
    // Asked before loading, with the day's own leap or common cycle, so a cycle the edition lacks
    // gives an empty range without a lookup. A lesson that fails to load gives the same empty
    // result.
    if (!EditionCarriesCycle(IsLeapCycleDate(hebrew))) return {};
    const LessonText lesson = LoadLesson(ScheduleLessonId(hebrew));
    if (!lesson) return {};
    return FromBytes(RangeLine({lesson.data(), lesson.size}));
}

std::u16string Number(int64_t n) { return FromBytes(std::to_string(n)); }

const char* MonthName(const HebrewDate& date) {
    const bool leap = IsHebrewLeapYear(date.year);
    // Month 13 is valid only in a leap year. The check has to come before the table lookup, since
    // the month is used as the index unchanged.
    if (date.month < 1 || date.month > (leap ? 13 : 12)) return "";
    return TrBytes(leap ? kHebrewMonthNamesLeap[date.month] : kHebrewMonthNamesCommon[date.month]);
}

}  // namespace

std::vector<CatchUpRow> CatchUpRows(const StudyProgress& progress, FixedDay today) {
    std::vector<CatchUpRow> rows;
    // Leaves before an invalid day can reach the counting and date conversions below; the list is
    // then empty.
    if (!IsCalendarDay(today)) return rows;
    // Today itself is left out, as it can still be read. With a start of 100, today 103 and day
    // 101 read, the rows are days 100 and 102. A start on or after today gives no rows.
    for (FixedDay d = CountingStart(progress, today); d < today; ++d) {
        if (IsDayRead(progress, d)) continue;
        rows.push_back({d, IsDaySkipped(progress, d), HebrewText(d), CivilText(d), RangeText(d)});
    }
    return rows;
}

std::u16string CaughtUpText(const StudyProgress& progress, FixedDay today, int32_t pace) {
    // Settled first, so that a 0 from CaughtUpDay below can only mean that no such day was found.
    if (DaysBehind(progress, today) == 0) {
        return Tr(u"Nothing is behind: you are caught up.");
    }
    const FixedDay day = CaughtUpDay(progress, today, pace);
    static constexpr const char16_t* kWords[] = {u"two", u"three", u"four"};
    // The range check guards the array index: pace 3 takes kWords[1], "three", while a pace of 5
    // is written in digits.
    const std::u16string words = pace >= 2 && pace <= 4 ? Tr(kWords[pace - 2]) : Number(pace);
    if (day == 0) {
        return Fill(Tr(u"At %1 lessons a day you are not caught up in this calendar."), {words});
    }
    const HebrewDate date = FixedToHebrew(day);
    std::u16string when;
    // Both years are Hebrew years, so a change of civil year alone does not add the year to the
    // sentence.
    if (date.year != FixedToHebrew(today).year) {
        when = Fill(Tr(u"%1 %2, %3"),
                    {Number(date.day), FromBytes(MonthName(date)), Number(date.year)});
    } else {
        when = Fill(Tr(u"%1 %2"), {Number(date.day), FromBytes(MonthName(date))});
    }
    return Fill(Tr(u"At %1 lessons a day you are caught up on %2."), {words, when});
}

std::u16string CatchUpRowName(const CatchUpRow& row) {
    std::u16string name = row.hebrew + u", " + row.civil;
    // Tested so that a day without a lesson leaves no dangling comma in the spoken name.
    if (!row.range.empty()) name += u", " + row.range;
    if (row.skipped) name += Tr(u", skipped");
    return name;
}

std::u16string StandingWord(DayStanding standing) {
    switch (standing) {
        case DayStanding::Read: return Tr(u"read");
        case DayStanding::Skipped: return Tr(u"skipped");
        case DayStanding::Missed: return Tr(u"missed");
        case DayStanding::Today: return Tr(u"today, unread");
        case DayStanding::Ahead: return Tr(u"ahead");
        case DayStanding::NotCounted: return Tr(u"not counted");
    }
    // Reached only by a value outside the named standings; the switch has no default.
    return {};
}

std::u16string YearDayName(FixedDay day, DayStanding standing) {
    return HebrewText(day) + u", " + CivilText(day) + u": " + StandingWord(standing);
}

Colour YearDayColour(const Palette& palette, DayStanding standing) {
    // Each state keeps its hue in every theme; the dark themes take deeper shades.
    const bool dark = palette.dark;
    switch (standing) {
        case DayStanding::Read: return dark ? Colour{0x3F, 0xA8, 0x5C} : Colour{0x2E, 0x8B, 0x47};
        case DayStanding::Skipped:
            return dark ? Colour{0x6E, 0x7E, 0xA8} : Colour{0x9A, 0xA8, 0xCC};
        case DayStanding::Missed: return dark ? Colour{0xD0, 0x6A, 0x3A} : Colour{0xE0, 0x7A, 0x3C};
        case DayStanding::Today: return dark ? Colour{0x4C, 0x8E, 0xD6} : Colour{0x3A, 0x7B, 0xD5};
        case DayStanding::Ahead: return palette.paper;
        case DayStanding::NotCounted: {
            // The paper a seventh of the way to the ink: there, but plainly not a day to read.
            const auto mix = [](uint8_t paper, uint8_t ink) {
                // The sum is computed in int, so it can pass 255 without wrapping, and the
                // quotient always fits a byte again. Paper 255 with ink 0 gives 1530 / 7, cut down
                // to 218.
                return static_cast<uint8_t>((paper * 6 + ink) / 7);
            };
            return {mix(palette.paper.red, palette.ink.red),
                    mix(palette.paper.green, palette.ink.green),
                    mix(palette.paper.blue, palette.ink.blue)};
        }
    }
    return palette.paper;
}

std::vector<std::u16string> YearFigureLines(const CycleYear& year) {
    const CycleStanding& s = year.standing;
    const StudyCycle& c = s.cycle;
    std::vector<std::u16string> lines;
    // The first day counts towards the length, hence the minus one: a cycle of 10 days from day
    // 1000 ends on day 1009.
    lines.push_back(Fill(Tr(u"Cycle %1 to %2 (%3 to %4)"),
                         {HebrewText(c.first), HebrewText(c.first + c.length - 1),
                          CivilText(c.first), CivilText(c.first + c.length - 1)}));
    lines.push_back(Fill(Tr(u"Read %1 of %2 days, %3 missed, %4 skipped, %5 read ahead"),
                         {Number(s.read), Number(s.counted), Number(s.missed), Number(s.skipped),
                          Number(s.readAhead)}));
    lines.push_back(Fill(Tr(u"Current streak %1, longest streak %2"),
                         {Number(year.currentStreak), Number(year.longestStreak)}));
    // Months follow the three summary lines in the order they are stored; with no months the
    // result is just those three.
    for (const CycleMonth& m : year.months) {
        lines.push_back(
            Fill(Tr(u"%1 %2: %3 of %4 read"),
                 {FromBytes(m.name), Number(m.firstDate.year), Number(m.read), Number(m.days)}));
    }
    return lines;
}
