// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A day's date title and its lesson's range line for the terminal.
#include "tools/cli/progress_text.h"

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"

// Names a day for the terminal by first converting it to a Hebrew date. The titles are formatted
// from that date, while the range line is cut from the lesson scheduled for it. An empty string
// stands for a day with no usable month name or no range line to show.
std::string DayTitleText(FixedDay day) {
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t length = FormatDateTitle(FixedToHebrew(day), title);
    // A translated title comes as lesson bytes; the terminal reads UTF-8.
    return LessonBytesToTerminal({title, static_cast<size_t>(length)});
}

const char* EnglishMonthName(const HebrewDate& date) {
    const bool leap = IsHebrewLeapYear(date.year);
    // Month 13 passes only in a leap year, and the test comes before either table is indexed.
    if (date.month < 1 || date.month > (leap ? 13 : 12)) return "";
    return leap ? kHebrewMonthNamesLeap[date.month] : kHebrewMonthNamesCommon[date.month];
}

std::string EnglishDayTitle(FixedDay day) {
    const HebrewDate hebrew = FixedToHebrew(day);
    const char* name = EnglishMonthName(hebrew);
    if (!*name) return "";
    return std::to_string(hebrew.day) + " " + name + ", " + std::to_string(hebrew.year);
}

std::string DayRangeText(FixedDay day) {
    const HebrewDate hebrew = FixedToHebrew(day);
    if (!EditionCarriesCycle(IsLeapCycleDate(hebrew))) return "";
    const LessonText lesson = LoadLesson(ScheduleLessonId(hebrew));
    if (!lesson || lesson.size <= 2) return "";
    const std::span<const uint8_t> bytes(lesson.data(), lesson.size);
    // The line starts after two leading bytes and stops at a zero byte or the lesson's end,
    // whichever comes first.
    size_t end = 2;
    while (end < bytes.size() && bytes[end] != 0) ++end;
    return LessonBytesToTerminal(bytes.subspan(2, end - 2));
}
