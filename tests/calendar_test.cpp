// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Calendar arithmetic, the lesson schedule and the current day.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "shell/settings.h"
#include "state/reader_state.h"

namespace {

// 1 Tishrei by the later molad formulation of the same arithmetic calendar (parts counted from
// the molad of Tishrei of year 1, the weekday and year-length delays applied afterwards): an
// independent check on the postponements.
int64_t ElapsedByDelays(int64_t year) {
    // Months before the year's Tishrei: 235 months to 19 years, with the rounding deciding which
    // years get a thirteenth. Years 1, 2, 3 and 4 give 0, 12, 24 and 37, so year 3 is the first
    // leap year.
    const int64_t months = (235 * year - 234) / 19;
    // A day has 25920 parts and a month is 29 days and 13753 parts, so only the excess is summed
    // here and the 29 whole days are added below. The start value is the first molad, 5 hours 204
    // parts (5604), plus 6480 parts or six hours, which makes a molad at or after noon roll over
    // into the next day.
    const int64_t parts = 12084 + 13753 * months;
    const int64_t days = 29 * months + parts / 25920;
    // Count 0 is a Monday, so remainders 2, 4 and 6 by seven are Wednesday, Friday and Sunday. For
    // exactly these the expression gives 2, 1 and 0, below 3, and the new year moves on one day.
    return (3 * (days + 1)) % 7 < 3 ? days + 1 : days;
}
FixedDay NewYearByDelays(int64_t year) {
    // The neighbouring years are needed because the last two delays depend on year lengths. The
    // year before must be at least 1: below that the month numerator turns negative, and C++
    // division truncates toward zero instead of rounding down.
    const int64_t ny0 = ElapsedByDelays(year - 1), ny1 = ElapsedByDelays(year),
                  ny2 = ElapsedByDelays(year + 1);
    // A year of 356 days would be too long, so its start moves two days; a preceding year of 382
    // would be too short, so this start moves one. For 5766 the counts are 2105267 and 2105649,
    // 382 apart, so the Monday becomes Tuesday, fixed day 732223, 4 October 2005.
    const int64_t correction = ny2 - ny1 == 356 ? 2 : (ny1 - ny0 == 382 ? 1 : 0);
    return static_cast<FixedDay>(-1373427 + ny1 + correction);
}

}  // namespace

// Arguments and date fields run month, day, year in both calendars. Hebrew months are numbered
// from Nisan as 1, yet the year number changes at Tishrei, month 7.
TEST(HebrewCalendar, WorkedValues) {
    EXPECT_EQ(HebrewToFixed(7, 1, 1), -1373427);
    EXPECT_EQ(HebrewToFixed(7, 1, 5768), 732932);
    EXPECT_EQ(GregorianToFixed(9, 13, 2007), 732932);
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(12, 26, 2005)), (HebrewDate{9, 25, 5766}));
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(3, 20, 2008)), (HebrewDate{13, 13, 5768}));
    // A day beyond the month's end counts on into the next month.
    EXPECT_EQ(HebrewToFixed(8, 31, 5768), 732992);
    // 1 Tishrei 5768 is 732932 and Tishrei has 30 days, so 1 Cheshvan is 732962 and a 31st would
    // be 732992. Cheshvan has 29 days that year, which makes the same number 2 Kislev.
    EXPECT_EQ(FixedToHebrew(732992), (HebrewDate{9, 2, 5768}));
    EXPECT_EQ(FixedToHebrew(739968), (HebrewDate{10, 8, 5787}));
    // Far from the present the month search must still start at or before the true month: late
    // years drift into the next civil month, early ones begin the year in civil August.
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(5, 1, 6774)), (HebrewDate{13, 29, 10534}));
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(8, 30, 7)), (HebrewDate{7, 1, 3768}));
    EXPECT_EQ(FixedToHebrew(GregorianToFixed(12, 31, 9999)), (HebrewDate{8, 28, 13760}));
}

TEST(HebrewCalendar, YearShapes) {
    struct Case {
        int32_t year;
        int32_t length;
        bool leap;
        int32_t cheshvan;
        int32_t kislev;
    } cases[] = {
        {5766, 354, false, 29, 30},  // regular
        {5767, 355, false, 30, 30},  // complete
        {5768, 383, true, 29, 29},   // deficient leap year
        {5787, 385, true, 30, 30},   // complete leap year
        {5710, 353, false, 29, 29},  // deficient
    };
    // Only Cheshvan, Kislev and the leap month change a year's length from the regular 354. For
    // 5768 that is 354 + 30 for the extra month - 1 for the short Kislev = 383; for 5787 it is 354
    // + 30 + 1 for the long Cheshvan = 385.
    for (const Case& c : cases) {
        EXPECT_EQ(HebrewYearLength(c.year), c.length) << c.year;
        EXPECT_EQ(IsHebrewLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(HebrewMonthLength(8, c.year), c.cheshvan) << c.year;
        EXPECT_EQ(HebrewMonthLength(9, c.year), c.kislev) << c.year;
        EXPECT_EQ(HebrewMonthLength(12, c.year), c.leap ? 30 : 29) << c.year;
    }
    EXPECT_EQ(HebrewMonthLength(13, 5768), 29);
    EXPECT_EQ(HebrewMonthLength(1, 5768), 30);
    EXPECT_EQ(HebrewMonthLength(6, 5768), 29);
}

TEST(HebrewCalendar, EachPostponementFallsOnTheRightDay) {
    struct Case {
        const char* name;
        int32_t year;
        GregorianDate newYear;
    } cases[] = {
        {"no postponement", 5700, {9, 14, 1939}},
        {"molad at or after noon", 5720, {10, 3, 1959}},
        {"Sunday, Wednesday or Friday moved on", 5701, {10, 3, 1940}},
        {"late Tuesday molad of a common year goes to Thursday", 5745, {9, 27, 1984}},
        {"late Monday molad after a leap year goes to Tuesday", 5766, {10, 4, 2005}},
        {"noon rule and Monday rule together", 5813, {9, 24, 2052}},
        {"noon rule then the weekday rule", 5703, {9, 12, 1942}},
        {"year of the example date", 5787, {9, 12, 2026}},
    };
    // Each row is a year whose start depends on the named rule, so a failure points at the rule
    // that broke rather than just at a year.
    for (const Case& c : cases) {
        EXPECT_EQ(FixedToGregorian(HebrewToFixed(7, 1, c.year)), c.newYear) << c.name;
    }
}

TEST(HebrewCalendar, NewYearAgreesWithTheDelayFormulation) {
    // Starting at 3 keeps the year before, which the delay formulation also needs, well inside its
    // valid range.
    for (int32_t year = 3; year <= 9000; ++year) {
        ASSERT_EQ(HebrewToFixed(7, 1, year), NewYearByDelays(year)) << year;
        const int32_t length = HebrewYearLength(year);
        // The delays exist to leave just these six lengths. A start that is off by a day or two
        // usually shows up here as a length outside the set, for this year or its neighbour.
        ASSERT_TRUE(length == 353 || length == 354 || length == 355 || length == 383 ||
                    length == 384 || length == 385)
            << year << ": " << length;
        ASSERT_EQ(length > 380, IsHebrewLeapYear(year)) << year;
    }
}

TEST(GregorianCalendar, WorkedValues) {
    // The last day of a cycle is the edge case. The 146096 days before this one already hold four
    // centuries of 36524 days, yet the date still belongs to year 400; in the same way 1460 days
    // before day 1461 hold four years of 365.
    EXPECT_EQ(FixedToGregorian(146097), (GregorianDate{12, 31, 400}));
    EXPECT_EQ(FixedToGregorian(1461), (GregorianDate{12, 31, 4}));
    EXPECT_EQ(FixedToGregorian(366), (GregorianDate{1, 1, 2}));
    EXPECT_EQ(FixedToGregorian(1), (GregorianDate{1, 1, 1}));
    EXPECT_EQ(GregorianToFixed(1, 1, 2000), 730120);
    EXPECT_EQ(GregorianToFixed(12, 18, 2026), 739968);
    // 2000 is a leap year, so 1 March is 31 + 29 + 1 = 61; 1900 is a century year not divisible by
    // 400, so it is 31 + 28 + 1 = 60.
    EXPECT_EQ(GregorianDayOfYear(3, 1, 2000), 61);
    EXPECT_EQ(GregorianDayOfYear(3, 1, 1900), 60);
    EXPECT_EQ(GregorianDayOfYear(12, 31, 2004), 366);
    EXPECT_EQ(GregorianToFixed(1, 1, 1) % 7, 1);  // a Monday
}

// Every day of civil years 1 to 9999: both conversions invert, the Hebrew day lies inside its
// month, consecutive days step by one in both calendars, a month ends on its last day and the
// months of a year follow in the year's order and add up to the year's length.
TEST(Calendars, RoundTripOverTheWholeRange) {
    const FixedDay first = GregorianToFixed(1, 1, 1);
    const FixedDay last = GregorianToFixed(12, 31, 9999);
    HebrewDate previous = FixedToHebrew(first);
    ASSERT_EQ(previous, (HebrewDate{10, 18, 3761}));
    int32_t daysInYear = previous.day;  // the days of 3761 before 1 January are not counted
    // The assertions stop at the first bad day, because every later check compares with the day
    // before and would only repeat the failure.
    for (FixedDay f = first + 1; f <= last; ++f) {
        const HebrewDate h = FixedToHebrew(f);
        ASSERT_EQ(HebrewToFixed(h.month, h.day, h.year), f) << f;
        ASSERT_GE(h.day, 1) << f;
        ASSERT_LE(h.day, HebrewMonthLength(h.month, h.year)) << f;
        if (h.day != 1) {
            ASSERT_EQ(h, (HebrewDate{previous.month, previous.day + 1, previous.year})) << f;
        } else {
            // A first of the month is right only if the day before was the last of its own month,
            // so a month that is cut short or runs over is caught here.
            ASSERT_EQ(previous.day, HebrewMonthLength(previous.month, previous.year)) << f;
            // The year number steps from Elul to Tishrei, month 6 to 7, and at no other month
            // change. That is why this case stands apart from the wrap below.
            if (h.month == 7) {
                ASSERT_EQ(previous.month, 6) << f;
                ASSERT_EQ(h.year, previous.year + 1) << f;
                // Counting began on 18 Tevet 3761, so that year's total is incomplete and can't be
                // compared.
                if (previous.year > 3761) {
                    ASSERT_EQ(daysInYear, HebrewYearLength(previous.year)) << previous.year;
                }
                daysInYear = 0;
            } else {
                const int32_t monthsInYear = IsHebrewLeapYear(h.year) ? 13 : 12;
                // The wrap goes from the last month to Nisan: 12 % 12 + 1 = 1 in a common year, 13
                // % 13 + 1 = 1 in a leap year. In a leap year 12 leads on to 13.
                ASSERT_EQ(h.month, previous.month % monthsInYear + 1) << f;
                ASSERT_EQ(h.year, previous.year) << f;
            }
        }
        // Counted after the year check, so the total compared on 1 Tishrei covers just the old
        // year, and the new one starts again with this day as 1.
        ++daysInYear;
        previous = h;
        const GregorianDate g = FixedToGregorian(f);
        ASSERT_GE(g.day, 1) << f;
        ASSERT_EQ(GregorianToFixed(g.month, g.day, g.year), f) << f;
    }
    EXPECT_EQ(previous.year, 13760);
}

// The same range against the whole-year listing of hebcal, an independent implementation.
TEST(Calendars, AgreeWithHebcalOverTheWholeRange) {
    if (std::system("command -v hebcal >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "hebcal is not installed";
    }
    FILE* out = popen("hebcal --years 9999 -d -h -x -g 1", "r");
    ASSERT_NE(out, nullptr);
    const std::map<std::string, int32_t> months = {
        {"Nisan", 1},   {"Iyyar", 2},   {"Sivan", 3},    {"Tamuz", 4},    {"Av", 5},
        {"Elul", 6},    {"Tishrei", 7}, {"Cheshvan", 8}, {"Kislev", 9},   {"Tevet", 10},
        {"Sh'vat", 11}, {"Adar", 12},   {"Adar I", 12},  {"Adar II", 13},
    };
    FixedDay f = GregorianToFixed(1, 1, 1);
    char line[128];
    int32_t mismatches = 0;
    while (std::fgets(line, sizeof line, out) != nullptr) {
        GregorianDate g{};
        HebrewDate h{};
        char name[16] = {};
        // The suppressed scan drops the ordinal ending and isn't counted, which leaves six stored
        // fields. From "13th of Adar II, 5768" come 13, "Adar II" and 5768; the name is read up to
        // the comma because it can hold a space, and 15 characters plus the terminator fill the
        // array.
        if (std::sscanf(line, "%d-%d-%d %d%*[a-z] of %15[^,], %d", &g.year, &g.month, &g.day,
                        &h.day, name, &h.year) != 6) {
            ADD_FAILURE() << "unexpected hebcal line: " << line;
            break;
        }
        const auto month = months.find(name);
        ASSERT_NE(month, months.end()) << line;
        h.month = month->second;
        // Checks that the listing and the running day number are still in step. Once a line is
        // missing or repeated, comparing Hebrew dates would mean nothing.
        ASSERT_EQ(FixedToGregorian(f), g) << line;
        // The count rises only when the dates differ, since the second operand is skipped
        // otherwise. All differences are counted but just the first ten are printed.
        if (FixedToHebrew(f) != h && ++mismatches <= 10) {
            const HebrewDate ours = FixedToHebrew(f);
            ADD_FAILURE() << "hebcal: " << line << "ours: " << ours.day << " " << ours.month << " "
                          << ours.year;
        }
        ++f;
    }
    pclose(out);
    EXPECT_EQ(mismatches, 0);
    // Also fails when the command printed nothing, which would otherwise pass with zero
    // mismatches.
    EXPECT_EQ(f, GregorianToFixed(12, 31, 9999) + 1) << "hebcal stopped early";
}

TEST(Schedule, LessonIds) {
    struct Case {
        const char* name;
        GregorianDate civil;  // when not zero, must give `hebrew`
        HebrewDate hebrew;
        // The low five bits hold the day, the four bits from bit 8 the month, and kLeapCycleBit
        // marks a leap cycle: 8 Tevet 5787 is 0x1000 + 0x0A00 + 0x08. The 29th of a 29-day month
        // takes day 31 (0x1F), the lesson that joins those of days 29 and 30.
        LessonId id;
    } cases[] = {
        {"29 of a 29-day Cheshvan reads lesson 31", {11, 10, 2007}, {8, 29, 5768}, 0x081F},
        {"29 of a 30-day Cheshvan", {}, {8, 29, 5767}, 0x081D},
        {"30 of a 30-day Cheshvan", {}, {8, 30, 5767}, 0x081E},
        {"18 Kislev ends a common cycle", {}, {9, 18, 5768}, 0x0912},
        {"19 Kislev opens a leap cycle", {11, 29, 2007}, {9, 19, 5768}, 0x1913},
        {"Tishrei inside the leap cycle", {}, {7, 1, 5769}, 0x1701},
        {"18 Kislev closes the leap cycle", {12, 15, 2008}, {9, 18, 5769}, 0x1912},
        {"19 Kislev after a leap cycle", {12, 16, 2008}, {9, 19, 5769}, 0x0913},
        {"29 of a 29-day Kislev in a leap cycle", {}, {9, 29, 5768}, 0x191F},
        {"29 of a 30-day Kislev", {}, {9, 29, 5766}, 0x091D},
        {"Adar II", {3, 20, 2008}, {13, 13, 5768}, 0x1D0D},
        {"the example date", {12, 18, 2026}, {10, 8, 5787}, 0x1A08},
    };
    for (const Case& c : cases) {
        if (c.civil.year != 0) {
            EXPECT_EQ(FixedToHebrew(GregorianToFixed(c.civil.month, c.civil.day, c.civil.year)),
                      c.hebrew)
                << c.name;
        }
        EXPECT_EQ(ScheduleLessonId(c.hebrew), c.id) << c.name;
        // The bit follows the cycle from 19 Kislev, not the Hebrew year: Tishrei 5769 carries it
        // although 5769 is a common year.
        EXPECT_EQ(IsLeapCycleDate(c.hebrew), (c.id & kLeapCycleBit) != 0) << c.name;
    }
}

TEST(Schedule, EveryDayOfALeapCycleCarriesTheBit) {
    const FixedDay from = GregorianToFixed(11, 29, 2007);  // 19 Kislev 5768
    const FixedDay to = GregorianToFixed(12, 15, 2008);    // 18 Kislev 5769
    // Three days on either side show that the bit switches exactly at both ends of the cycle.
    for (FixedDay f = from - 3; f <= to + 3; ++f) {
        const bool inside = f >= from && f <= to;
        EXPECT_EQ((ScheduleLessonId(FixedToHebrew(f)) & kLeapCycleBit) != 0, inside) << f;
    }
}

TEST(Schedule, DateTitles) {
    struct Case {
        HebrewDate date;
        const char* title;  // empty: no title
    } cases[] = {
        {{8, 29, 5768}, "29 Cheshvan, 5768"},
        {{12, 5, 5768}, "5 Adar I, 5768"},
        {{13, 13, 5768}, "13 Adar II, 5768"},
        {{12, 5, 5767}, "5 Adar, 5767"},
        {{8, 30, 5770}, "30 Cheshvan, 5770"},
        {{13, 1, 5767}, ""},  // no Adar II in a common year
        {{0, 1, 5768}, ""},
        {{14, 1, 5768}, ""},
    };
    for (const Case& c : cases) {
        uint8_t buffer[sizeof(CurrentDay::dateTitle)];
        // A fill that no title contains shows whether the call wrote anything when it returns 0.
        std::memset(buffer, 0xAA, sizeof buffer);
        const int32_t length = FormatDateTitle(c.date, buffer);
        EXPECT_EQ(length, static_cast<int32_t>(std::strlen(c.title))) << c.title;
        if (length == 0) {
            EXPECT_EQ(buffer[0], 0xAA) << "buffer written for a bad month";
        } else {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer)), c.title);
        }
    }
    // Numbers too long for the buffer are cut, never written past it.
    constexpr size_t kTitle = sizeof(CurrentDay::dateTitle);
    // Larger than a title, yet the expected length stays kTitle - 1, so the limit is the size of
    // dateTitle and not of the array passed in. The extra bytes reveal a write past it.
    uint8_t guarded[kTitle + 4];
    std::memset(guarded, 0xAA, sizeof guarded);
    // In Spanish the words are longer: "-2000000000 de Chesván de 2000000000".
    for (const bool spanish : {false, true}) {
        // The messages stay in force after the loop, and the Spanish title checked below relies on
        // that.
        if (spanish)
            UseMessages({{"Cheshvan", "Chesv\xC3\xA1n"}, {"%1 %2, %3", "%1 de %2 de %3"}}, "es");
        const int32_t length = FormatDateTitle(HebrewDate{8, -2000000000, 2000000000}, guarded);
        EXPECT_EQ(length, static_cast<int32_t>(kTitle - 1)) << spanish;
        EXPECT_EQ(guarded[kTitle - 1], 0) << spanish;
        EXPECT_EQ(guarded[kTitle], 0xAA) << spanish;
    }
    // The Spanish bar: the month as the Spanish text spells it, as lesson bytes.
    uint8_t title[kTitle] = {};
    // The length counts lesson bytes: the accented letter is one byte there, where its UTF-8 form
    // in the message would make the total 22.
    EXPECT_EQ(FormatDateTitle(HebrewDate{8, 29, 5787}, title), 21);
    EXPECT_STREQ(reinterpret_cast<const char*>(title), "29 de Chesv\xE1n de 5787");
    // Drops the Spanish messages, which outlive this test; later tests compare English titles.
    UseMessages({}, "");
}

// Runs each test from a reset reader state with the local date held at 18 December 2026, 8 Tevet
// 5787, so that "today" always reads lesson 0x1A08.
class CurrentDayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        SetFixedLocalDate(GregorianDate{12, 18, 2026});
    }
    void TearDown() override { SetFixedLocalDate(std::nullopt); }

    // As the settings load leaves it: a stored day with its lesson and position.
    static void Restore(FixedDay day, LessonId storedLesson, int16_t startLine, bool chosen) {
        // Must come first: setting the day computes its own lesson and can change the flags, so
        // the stored values are written over the result afterwards.
        SetCurrentDay(day, 1);
        gReader.day.lessonId = storedLesson;
        gReader.day.startLine = startLine;
        gReader.settings.flags =
            chosen ? (kDefaultFlags | FlagChosenDay) : (kDefaultFlags & ~FlagChosenDay);
    }
};

TEST_F(CurrentDayTest, StartUpCases) {
    const FixedDay today = GregorianToFixed(12, 18, 2026);
    const FixedDay saved = GregorianToFixed(11, 10, 2007);
    struct Case {
        const char* name;
        bool chosen;
        int forceToday;  // "/today"
        FixedDay savedDay;
        FixedDay expectDay;
        bool recomputed;  // lesson id computed afresh rather than kept
        int16_t startLine;
    } cases[] = {
        {"chosen day, no /today: the saved day stays", true, 0, saved, saved, false, 7},
        {"chosen day, /today: today, position kept", true, 1, saved, today, true, 7},
        {"no chosen day, /today: today, position kept", false, 1, saved, today, true, 7},
        {"no chosen day: today from the top", false, 0, saved, today, true, 0},
        {"chosen day, /today, saved day is today: untouched", true, 1, today, today, false, 7},
        {"no chosen day, saved day is today: untouched", false, 0, today, today, false, 7},
    };
    for (const Case& c : cases) {
        // Setting the day that is already current recomputes nothing, so the previous row's day is
        // cleared before the next is restored.
        gReader.day = CurrentDay{};
        Restore(c.savedDay, 0x0123, 7, c.chosen);
        // Day 0 names no day and leaves the choice between the saved day and today to the
        // chosen-day flag and the second argument.
        SetCurrentDay(0, c.forceToday);
        EXPECT_EQ(gReader.day.fixedDay, c.expectDay) << c.name;
        // 0x0123 is a marker that differs from today's real lesson, so finding it again proves the
        // id was kept and not computed anew.
        EXPECT_EQ(gReader.day.lessonId, c.recomputed ? 0x1A08 : 0x0123) << c.name;
        EXPECT_EQ(gReader.day.startLine, c.startLine) << c.name;
        // Forcing today gives up the chosen day, even when the saved day already is today.
        const bool stillChosen = c.chosen && c.forceToday == 0;
        EXPECT_EQ((gReader.settings.flags & FlagChosenDay) != 0, stillChosen) << c.name;
        EXPECT_EQ(gReader.settings.flags & ~FlagChosenDay, kDefaultFlags & ~FlagChosenDay)
            << c.name;
    }
}

TEST_F(CurrentDayTest, ChosenDaySetsEverything) {
    gReader.day.startLine = 12;
    SetCurrentDay(GregorianToFixed(11, 10, 2007), 0);
    EXPECT_NE(gReader.settings.flags & FlagChosenDay, 0u);
    EXPECT_EQ(gReader.day.hebrew, (HebrewDate{8, 29, 5768}));
    EXPECT_EQ(gReader.day.lessonId, 0x081F);
    EXPECT_STREQ(reinterpret_cast<const char*>(gReader.day.dateTitle), "29 Cheshvan, 5768");
    EXPECT_EQ(gReader.day.dateTitleLength, 17);
    EXPECT_EQ(gReader.day.startLine, 0);
    // 5768 is a leap year, but 29 Cheshvan comes before 19 Kislev and still belongs to the common
    // cycle.
    EXPECT_FALSE(IsLeapCycle());

    // A day move keeps the start line; the same day again recomputes nothing.
    gReader.day.startLine = 5;
    SetCurrentDay(GregorianToFixed(11, 29, 2007), 1);
    EXPECT_EQ(gReader.day.lessonId, 0x1913);
    EXPECT_EQ(gReader.day.startLine, 5);
    EXPECT_TRUE(IsLeapCycle());
    gReader.day.lessonId = 0x0777;
    SetCurrentDay(GregorianToFixed(11, 29, 2007), 0);
    EXPECT_EQ(gReader.day.lessonId, 0x0777);
    EXPECT_EQ(gReader.day.startLine, 5);
}
