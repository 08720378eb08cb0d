// dayleaf-cli bookmarks: the bookmarks stored in the user's registry, each with its Hebrew day
// and, where the table of contents has a node for it, that node's label. Changes nothing.
#include <cstdio>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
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
    // Each bookmark takes its label from the table of contents of its own kind of cycle.
    const LessonText index = LoadLesson(IndexLessonId);
    const LessonText leapIndex = LoadLesson(LeapIndexLessonId);
    IndexParse records, leapRecords;
    if (index) records = ParseIndex(index.span());
    if (leapIndex) leapRecords = ParseIndex(leapIndex.span());
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i) {
        const LessonId id = BookmarkAt(gReader.bookmarks, i);
        std::string label;
        for (const IndexRecord& r : ((id & kLeapCycleBit) ? leapRecords : records).records) {
            if (r.value == static_cast<uint16_t>(id | kIndexLessonBit)) {
                label = LessonBytesToTerminal(
                    {reinterpret_cast<const uint8_t*>(r.label.data()), r.label.size()});
                break;
            }
        }
        std::printf("0x%04X\t%s\t%s\n", static_cast<unsigned>(id), BookmarkDay(id).c_str(),
                    label.c_str());
    }
    FreeBookmarks();
    return 0;
}
