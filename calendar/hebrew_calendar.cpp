// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Hebrew (arithmetic) and proleptic Gregorian calendars over one running day count, with the
// molad arithmetic and the four new-year postponements written out one by one.
#include "calendar/hebrew_calendar.h"

#include "calendar/day_rule.h"
#include "platform/clock.h"

const char* const kHebrewMonthNamesCommon[13] = {
    "",        "Nisan",    "Iyyar",  "Sivan", "Tamuz",  "Av",   "Elul",
    "Tishrei", "Cheshvan", "Kislev", "Tevet", "Shevat", "Adar",
};
const char* const kHebrewMonthNamesLeap[14] = {
    "",        "Nisan",    "Iyyar",  "Sivan", "Tamuz",  "Av",     "Elul",
    "Tishrei", "Cheshvan", "Kislev", "Tevet", "Shevat", "Adar I", "Adar II",
};

bool IsHebrewLeapYear(int32_t year) { return (7 * int64_t{year} + 1) % 19 < 7; }

int32_t HebrewElapsedDays(int32_t year) {
    // 64-bit so that a day count read from outside cannot overflow; in range the values fit.
    const int64_t y = year;
    const int64_t r = (y - 1) % 19;
    const int64_t months = 235 * ((y - 1) / 19) + 12 * r + (7 * r + 1) / 19;
    const int64_t parts = 204 + 793 * (months % 1080);
    const int64_t hours = 5 + 12 * months + 793 * (months / 1080) + parts / 1080;
    int64_t day = 1 + 29 * months + hours / 24;
    const int64_t dayParts = 1080 * (hours % 24) + parts % 1080;

    // A molad at or after noon moves the new year to the next day.
    const bool lateMolad = dayParts >= 19440;
    // A common year may not begin on a Tuesday this late: it would grow to 356 days.
    const bool tuesdayCommon = day % 7 == 2 && dayParts >= 9924 && !IsHebrewLeapYear(year);
    // After a leap year, a Monday this late would leave that year 382 days.
    const bool mondayAfterLeap = day % 7 == 1 && dayParts >= 16789 && (7 * y - 6) % 19 < 7;
    if (lateMolad || tuesdayCommon || mondayAfterLeap) ++day;
    // 1 Tishrei never falls on a Sunday, Wednesday or Friday.
    const int64_t weekday = day % 7;
    if (weekday == 0 || weekday == 3 || weekday == 5) ++day;
    return static_cast<int32_t>(day);
}

int32_t HebrewYearLength(int32_t year) {
    return HebrewElapsedDays(year + 1) - HebrewElapsedDays(year);
}

bool IsLongCheshvan(int32_t year) { return HebrewYearLength(year) % 10 == 5; }

bool IsShortKislev(int32_t year) { return HebrewYearLength(year) % 10 == 3; }

int32_t HebrewMonthLength(int32_t month, int32_t year) {
    if (month == 2 || month == 4 || month == 6 || month == 10 || month == 13) return 29;
    if (month == 12) return IsHebrewLeapYear(year) ? 30 : 29;
    if (month == 8) return IsLongCheshvan(year) ? 30 : 29;
    if (month == 9) return IsShortKislev(year) ? 29 : 30;
    return 30;
}

FixedDay HebrewToFixed(int32_t month, int32_t day, int32_t year) {
    int32_t sum = day;
    if (month < 7) {
        const int32_t last = IsHebrewLeapYear(year) ? 13 : 12;
        for (int32_t m = 7; m <= last; ++m) sum += HebrewMonthLength(m, year);
        for (int32_t m = 1; m < month; ++m) sum += HebrewMonthLength(m, year);
    } else {
        for (int32_t m = 7; m < month; ++m) sum += HebrewMonthLength(m, year);
    }
    return static_cast<FixedDay>(int64_t{sum} + HebrewElapsedDays(year) - HebrewEpochOffset);
}

HebrewDate FixedToHebrew(FixedDay f) {
    const GregorianDate civil = FixedToGregorian(f);
    int32_t year = civil.year + 3760;
    while (f >= HebrewToFixed(7, 1, year + 1)) ++year;
    const int32_t monthsInYear = IsHebrewLeapYear(year) ? 13 : 12;
    int32_t month = kHebrewMonthSearchStart[civil.month];
    // The Hebrew year drifts against the civil one (a day in about 230 years), so far from the
    // present the month tried first may begin after the day: step back to one that does not,
    // never past Tishrei, where the year begins; then search forward as usual.
    while (month != 7 && f < HebrewToFixed(month, 1, year)) {
        month = month == 1 ? monthsInYear : month - 1;
    }
    while (f > HebrewToFixed(month, HebrewMonthLength(month, year), year)) {
        month = month % monthsInYear + 1;
    }
    return HebrewDate{month, static_cast<int32_t>(int64_t{f} - HebrewToFixed(month, 1, year) + 1),
                      year};
}

bool IsCivilLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t GregorianDayOfYear(int32_t month, int32_t day, int32_t year) {
    if (month <= 2) return 31 * (month - 1) + day;
    return 31 * (month - 1) + day - (4 * month + 23) / 10 + (IsCivilLeapYear(year) ? 1 : 0);
}

FixedDay GregorianToFixed(int32_t month, int32_t day, int32_t year) {
    const int32_t prior = year - 1;
    return GregorianDayOfYear(month, day, year) + 365 * prior + prior / 4 - prior / 100 +
           prior / 400;
}

GregorianDate FixedToGregorian(FixedDay f) {
    const int64_t d0 = int64_t{f} - 1;
    const int32_t q400 = static_cast<int32_t>(d0 / 146097);
    const int32_t d1 = static_cast<int32_t>(d0 % 146097);
    const int32_t q100 = d1 / 36524, d2 = d1 % 36524;
    const int32_t q4 = d2 / 1461, d3 = d2 % 1461;
    const int32_t q1 = d3 / 365;
    int32_t dayOfYear = d3 % 365 + 1;
    int32_t year = 400 * q400 + 100 * q100 + 4 * q4 + q1;
    // The one day a 400- or 4-year block has beyond its 365-day years.
    if (q100 == 4 || q1 == 4) return GregorianDate{12, 31, year};
    ++year;
    const int32_t* lengths = kCivilMonthLengths[IsCivilLeapYear(year) ? 1 : 0];
    int32_t month = 1;
    while (month < 12 && dayOfYear > lengths[month - 1]) {
        dayOfYear -= lengths[month - 1];
        ++month;
    }
    return GregorianDate{month, dayOfYear, year};
}

// Today under the day rule: the one place every caller asks.
GregorianDate ReadDeviceDate() { return DecideToday().today; }
