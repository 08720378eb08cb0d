// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli bookmarks: the bookmarks stored in the user's registry, each with its Hebrew day,
// its lesson's range and the next date from today on which that lesson is read. Changes nothing.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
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
    const char* name = TrC(leapCycle || month == 13 ? kHebrewMonthNamesLeap[month]
                                                    : kHebrewMonthNamesCommon[month]);
    const char* cycle = leapCycle ? TrC(" (leap cycle)") : "";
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

// How far ahead the next reading of a lesson is looked for.
constexpr FixedDay kLookAheadDays = 40 * 385;

// The first day from `from` on whose lesson is each of `wanted`, found in one walk over the days
// (one that stops once every lesson has its day): a lesson never read in the span would
// otherwise cost the whole span for each bookmark of it.
std::unordered_map<LessonId, FixedDay> NextReadingDays(const std::vector<LessonId>& wanted,
                                                       FixedDay from) {
    std::unordered_set<LessonId> missing(wanted.begin(), wanted.end());
    std::unordered_map<LessonId, FixedDay> days;
    for (FixedDay day = from; day < from + kLookAheadDays && IsCalendarDay(day) && !missing.empty();
         ++day) {
        const LessonId id = ScheduleLessonId(FixedToHebrew(day));
        if (missing.erase(id) != 0) days.emplace(id, day);
    }
    return days;
}

// The day as "19 Kislev, 5788 (2027-12-19)".
std::string ReadingDay(FixedDay day) {
    const HebrewDate hebrew = FixedToHebrew(day);
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t length = FormatDateTitle(hebrew, title);
    const GregorianDate civil = FixedToGregorian(day);
    char text[64];
    // The month's name may be no ASCII: the terminal's characters, not lesson bytes.
    const std::string shown = LessonBytesToTerminal({title, static_cast<size_t>(length)});
    std::snprintf(text, sizeof text, "%s (%04d-%02d-%02d)", shown.c_str(),
                  static_cast<int>(civil.year), static_cast<int>(civil.month),
                  static_cast<int>(civil.day));
    return text;
}

}  // namespace

int RunBookmarksCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli bookmarks: takes no arguments\n"));
        return 2;
    }
    const HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadOnly);
    gReader.bookmarks = BookmarkList{};
    LoadBookmarks();
    if (gReader.bookmarks.count == 0) {
        std::fprintf(stderr, TrC("dayleaf-cli bookmarks: no bookmarks in %s\n"),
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
    std::vector<LessonId> ids;
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i) {
        ids.push_back(BookmarkAt(gReader.bookmarks, i));
    }
    const std::unordered_map<LessonId, FixedDay> next = NextReadingDays(ids, from);
    for (const LessonId id : ids) {
        const std::string range = BookmarkRange(id, (id & kLeapCycleBit) ? leapRecords : records);
        const auto day = next.find(id);
        // Empty when no reading of it comes within the span.
        const std::string when = day == next.end() ? std::string() : ReadingDay(day->second);
        std::printf("0x%04X\t%s\t%s\t%s\n", static_cast<unsigned>(id), BookmarkDay(id).c_str(),
                    range.c_str(), when.c_str());
    }
    FreeBookmarks();
    return 0;
}
