// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson schedule and the process-wide current day.
#include "calendar/current_day.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/hebrew_calendar.h"
#include "platform/translation.h"
#include "settings/settings_model.h"

CurrentDay gCurrentDay;

LessonId ScheduleLessonId(const HebrewDate& date) {
    int32_t lessonDay = date.day;
    // A 29-day Cheshvan or Kislev reads days 29 and 30 together, from the lesson of day 31.
    if ((date.month == 8 || date.month == 9) && date.day == 29 &&
        HebrewMonthLength(date.month, date.year) == 29) {
        lessonDay = 31;
    }
    uint32_t id = static_cast<uint32_t>(lessonDay + 256 * date.month);
    if (IsLeapCycleDate(date)) id += kLeapCycleBit;
    return static_cast<LessonId>(id);
}

int32_t StudyCycleYear(const HebrewDate& date) {
    // From 1 Tishrei to 18 Kislev the study cycle began in the previous Hebrew year.
    const bool cycleBeganLastYear =
        date.month == 7 || date.month == 8 || (date.month == 9 && date.day <= 18);
    return cycleBeganLastYear ? date.year - 1 : date.year;
}

bool IsLeapCycleDate(const HebrewDate& date) { return IsHebrewLeapYear(StudyCycleYear(date)); }

bool IsLeapCycle() { return IsLeapCycleDate(gCurrentDay.hebrew); }

int32_t FormatDateTitle(const HebrewDate& date, uint8_t* buffer) {
    const bool leap = IsHebrewLeapYear(date.year);
    if (date.month < 1 || date.month > (leap ? 13 : 12)) return 0;
    const char* name =
        leap ? kHebrewMonthNamesLeap[date.month] : kHebrewMonthNamesCommon[date.month];
    char text[sizeof(CurrentDay::dateTitle)];
    int wanted = 0;
    if (MessageLanguage().empty()) {
        wanted = std::snprintf(text, sizeof text, "%d %s, %d", static_cast<int>(date.day), name,
                               static_cast<int>(date.year));
    } else {
        // The translation orders the parts; the bar draws lesson bytes.
        const std::string shown = Utf8ToWindows1252(Fill8(
            TrC("%1 %2, %3"), {std::to_string(date.day), TrC(name), std::to_string(date.year)}));
        wanted = std::snprintf(text, sizeof text, "%s", shown.c_str());
    }
    if (wanted <= 0) return 0;
    // Out-of-range numbers are cut at the buffer's end, never written past it.
    const int32_t written = wanted < static_cast<int>(sizeof text) ? wanted : sizeof text - 1;
    std::memcpy(buffer, text, static_cast<size_t>(written) + 1);
    return written;
}

void SetCurrentDay(FixedDay target, int forceToday) {
    if (target != 0) {
        gSettings.flags |= FlagChosenDay;
    } else {
        // A chosen day that is no day (none stored, or beyond the calendar) leaves nothing to
        // reopen.
        if ((gSettings.flags & FlagChosenDay) != 0 && forceToday == 0 &&
            IsCalendarDay(gCurrentDay.fixedDay)) {
            // Without a stored lesson (0 names none) the day's own is the one to show.
            if (gCurrentDay.lessonId == 0) {
                gCurrentDay.lessonId = ScheduleLessonId(FixedToHebrew(gCurrentDay.fixedDay));
            }
            return;
        }
        const GregorianDate today = ReadDeviceDate();
        target = GregorianToFixed(today.month, today.day, today.year);
        gSettings.flags &= ~FlagChosenDay;
    }
    if (target == gCurrentDay.fixedDay) return;
    if (forceToday == 0) gCurrentDay.startLine = 0;
    gCurrentDay.fixedDay = target;
    gCurrentDay.hebrew = FixedToHebrew(target);
    gCurrentDay.dateTitleLength = FormatDateTitle(gCurrentDay.hebrew, gCurrentDay.dateTitle);
    if (gCurrentDay.dateTitleLength == 0) gCurrentDay.dateTitle[0] = 0;
    gCurrentDay.lessonId = ScheduleLessonId(gCurrentDay.hebrew);
}
