// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The schedule (which lesson belongs to a Hebrew day) and the process-wide current day.
#pragma once
#ifndef DAYLEAF_SEES_CALENDAR
#error "calendar/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/types.h"

struct CurrentDay {
    FixedDay fixedDay = 0;  // 0 until a day is set; stored as "Day"
    HebrewDate hebrew;
    LessonId lessonId = 0;        // stored as "Lesson"
    uint8_t dateTitle[32] = {};   // 8-bit, NUL-terminated
    int32_t dateTitleLength = 0;  // 0: no title
    int16_t startLine = 0;        // first line to show at start-up ("LastPosition")
};

extern CurrentDay gCurrentDay;

// The schedule rule: lesson day (31 for the 29th of a 29-day Cheshvan or Kislev), plus 256 times
// the month, plus the leap-cycle bit when the day lies in a leap cycle.
LessonId ScheduleLessonId(const HebrewDate& date);

// The Hebrew year in which the study cycle (19 Kislev to 18 Kislev) holding the date began.
int32_t StudyCycleYear(const HebrewDate& date);
// Whether a Hebrew date lies in a study cycle (19 Kislev to 18 Kislev) holding a 13-month year.
bool IsLeapCycleDate(const HebrewDate& date);
// The same for the current day.
bool IsLeapCycle();

// Writes "%d %s, %d" (8-bit) into buffer (20 bytes); returns the characters written, or 0 with
// the buffer untouched for a month outside 1-12 (1-13 in a leap year).
int32_t FormatDateTitle(const HebrewDate& date, uint8_t* buffer);

// The days the calendar converts: 1 January of civil year 1 to 31 December 9999.
inline constexpr FixedDay kFirstCalendarDay = 1;
inline constexpr FixedDay kLastCalendarDay = 3652059;
inline constexpr bool IsCalendarDay(FixedDay day) {
    return day >= kFirstCalendarDay && day <= kLastCalendarDay;
}

// Makes `target` (0: today) current; forceToday is 0 or 1. Loads nothing. A chosen day stays at
// start-up (target 0, forceToday 0) only when it is a day of the calendar; otherwise today
// becomes current.
void SetCurrentDay(FixedDay target, int forceToday);
