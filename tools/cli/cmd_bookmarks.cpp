// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli bookmarks: the bookmarks stored in the user's registry, each with its Hebrew day,
// its lesson's range and the next date from today on which that lesson is read. Changes nothing.
#include <cstdio>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"

namespace {

// "5 Tishrei", "29-30 Cheshvan" for the lesson of a short month's last days, with the leap
// cycle named.
std::string BookmarkDay(LessonId id) {
    const int month = (id >> 8) & 0xF;
    const int day = id & 0x1F;
    const bool leapCycle = (id & kLeapCycleBit) != 0;
    if (month < 1 || month > 13 || day < 1 || (id & 0xE0) != 0 || (id & 0xE000) != 0) return "?";
    const char* name =
        leapCycle || month == 13 ? kHebrewMonthNamesLeap[month] : kHebrewMonthNamesCommon[month];
    const char* cycle = leapCycle ? " (leap cycle)" : "";
    char text[64];
    if (day == 31) {
        std::snprintf(text, sizeof text, "29-30 %s%s", name, cycle);
    } else {
        std::snprintf(text, sizeof text, "%d %s%s", day, name, cycle);
    }
    return text;
}

// The lesson's range line; where the edition does not carry the lesson, the label of its entry
// in the table of contents of its kind of cycle.
std::string BookmarkRange(LessonId id, const IndexParse& records) {
    std::span<const uint8_t> text;
    const LessonText lesson = LoadLesson(id);
    if (lesson && lesson.size > 2) {
        const std::span<const uint8_t> bytes(lesson.data(), lesson.size);
        size_t end = 2;
        while (end < bytes.size() && bytes[end] != 0) ++end;
        text = bytes.subspan(2, end - 2);
    } else {
        for (const IndexRecord& r : records.records) {
            if (r.value == static_cast<uint16_t>(id | kIndexLessonBit)) {
                text = {reinterpret_cast<const uint8_t*>(r.label.data()), r.label.size()};
                break;
            }
        }
    }
    return LessonBytesToTerminal(text);
}

// The first day from `from` on whose lesson is `id`, as "19 Kislev, 5788 (2027-12-19)"; empty
// when none comes within forty years.
std::string NextReading(LessonId id, FixedDay from) {
    for (FixedDay day = from; day < from + 40 * 385 && IsCalendarDay(day); ++day) {
        const HebrewDate hebrew = FixedToHebrew(day);
        if (ScheduleLessonId(hebrew) != id) continue;
        uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
        const int32_t length = FormatDateTitle(hebrew, title);
        const GregorianDate civil = FixedToGregorian(day);
        char text[64];
        std::snprintf(text, sizeof text, "%.*s (%04d-%02d-%02d)", static_cast<int>(length),
                      reinterpret_cast<const char*>(title), static_cast<int>(civil.year),
                      static_cast<int>(civil.month), static_cast<int>(civil.day));
        return text;
    }
    return "";
}

}  // namespace

int RunBookmarksCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "dayleaf-cli bookmarks: takes no arguments\n");
        return 2;
    }
    const HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadOnly);
    gReader.bookmarks = BookmarkList{};
    LoadBookmarks();
    if (gReader.bookmarks.count == 0) {
        std::fprintf(stderr, "dayleaf-cli bookmarks: no bookmarks in %s\n",
                     registry.path().c_str());
        return 0;
    }
    const LessonText index = LoadLesson(IndexLessonId);
    const LessonText leapIndex = LoadLesson(LeapIndexLessonId);
    IndexParse records, leapRecords;
    if (index) records = ParseIndex(index.span());
    if (leapIndex) leapRecords = ParseIndex(leapIndex.span());
    const GregorianDate today = ReadDeviceDate();
    const FixedDay from = GregorianToFixed(today.month, today.day, today.year);
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i) {
        const LessonId id = BookmarkAt(gReader.bookmarks, i);
        const std::string range = BookmarkRange(id, (id & kLeapCycleBit) ? leapRecords : records);
        std::printf("0x%04X\t%s\t%s\t%s\n", static_cast<unsigned>(id), BookmarkDay(id).c_str(),
                    range.c_str(), NextReading(id, from).c_str());
    }
    FreeBookmarks();
    return 0;
}
