// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli index: the table of contents as an indented tree, with the Hebrew day on which
// each section's study begins.
#include <algorithm>
#include <cstdio>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "tools/cli/commands.h"

namespace {

std::string LessonDay(LessonId id) {
    const int month = (id >> 8) & 0xF;
    const int day = id & 0x1F;
    const bool leapCycle = (id & kLeapCycleBit) != 0;
    if (month < 1 || month > 13 || day < 1) return "?";
    const char* name = TrC(leapCycle || month == 13 ? kHebrewMonthNamesLeap[month]
                                                    : kHebrewMonthNamesCommon[month]);
    char text[48];
    // Day 31 holds days 29 and 30 together, read when the month has 29 days.
    if (day == 31) {
        std::snprintf(text, sizeof text, "29-30 %s", name);
    } else {
        std::snprintf(text, sizeof text, "%d %s", day, name);
    }
    return text;
}

}  // namespace

int RunIndexCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli index: takes no arguments\n"));
        return 2;
    }
    // The table of contents of today's kind of cycle, as the reader's dialog shows it.
    const GregorianDate todayCivil = ReadDeviceDate();
    const bool leapToday = IsLeapCycleDate(
        FixedToHebrew(GregorianToFixed(todayCivil.month, todayCivil.day, todayCivil.year)));
    LoadFailure failure{};
    const LessonText text = LoadLesson(EditionIndexFor(leapToday), &failure);
    if (!text) {
        std::fprintf(stderr,
                     TrC("dayleaf-cli index: the table of contents cannot be loaded "
                         "(load failure %d)\n"),
                     static_cast<int>(failure));
        return 1;
    }
    const IndexParse index = ParseIndex(text.span());

    struct Line {
        std::string label;  // indented, UTF-8
        size_t columns;     // characters of the label as shown
        std::string day;
    };
    std::vector<Line> lines;
    size_t widest = 0;
    for (const IndexRecord& r : index.records) {
        const size_t indent = 2 * static_cast<size_t>(std::max<int>(r.level, 1) - 1);
        Line line;
        line.label = std::string(indent, ' ') +
                     LessonBytesToTerminal(
                         {reinterpret_cast<const uint8_t*>(r.label.data()), r.label.size()});
        line.columns = indent + r.label.size();
        if (IsIndexLesson(r.value)) {
            line.day = LessonDay(IndexNodeLesson(r.value));
            widest = std::max(widest, line.columns);
        }
        lines.push_back(std::move(line));
    }
    for (const Line& line : lines) {
        if (line.day.empty()) {
            std::printf("%s\n", line.label.c_str());
        } else {
            std::printf("%s%*s%s\n", line.label.c_str(),
                        static_cast<int>(widest - line.columns + 2), "", line.day.c_str());
        }
    }
    if (!index.ended) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli index: the table of contents ends early\n"));
        return 1;
    }
    return 0;
}
