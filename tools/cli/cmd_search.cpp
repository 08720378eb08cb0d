// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli search: every lesson holding a piece of text, in study-year order, with the day
// it is read on (in the complete edition the day of today's cycle and whether it is read) and a
// line of context around each hit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "clipboard/plain_text.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "state/reader_state.h"
#include "textview/search_list.h"
#include "tools/cli/commands.h"

namespace {

// The line of context as the terminal shows it, the hit in bold when `highlight`.
std::string ContextLine(std::string_view text, const HitContext& context, bool highlight) {
    const auto bytes = [&](size_t from, size_t to) {
        from = std::min(from, text.size());
        to = std::min(std::max(from, to), text.size());
        return LessonBytesToTerminal(
            {reinterpret_cast<const uint8_t*>(text.data()) + from, to - from});
    };
    std::string line = "    ";
    if (context.verse.valid()) {
        line += FormatReference(context.verse, TextLanguageOf(gReader.settings.text));
        line += " \u00B7 ";
    }
    if (context.cutBefore) line += "\xE2\x80\xA6";
    line += bytes(0, context.hitBegin);
    if (highlight) line += "\x1B[1m";
    line += bytes(context.hitBegin, context.hitEnd);
    if (highlight) line += "\x1B[0m";
    line += bytes(context.hitEnd, text.size());
    if (context.cutAfter) line += "\xE2\x80\xA6";
    return line;
}

}  // namespace

int RunSearchCommand(std::span<const std::string_view> args) {
    bool matchCase = false;
    std::vector<std::string_view> words;
    bool options = true;  // until "--"
    for (std::string_view arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--match-case") {
            matchCase = true;
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 1 || words[0].empty()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli search: give one piece of text to find, e.g. "
                         "dayleaf-cli search [--match-case] \"the light\"\n"));
        return 2;
    }
    const std::optional<std::string> needle = TerminalToLessonBytes(words[0]);
    if (!needle) {
        std::fprintf(stderr,
                     TrC("dayleaf-cli search: \"%.*s\" holds characters that no lesson can contain "
                         "(the lessons are Latin-1 and Windows-1252 text)\n"),
                     static_cast<int>(words[0].size()), words[0].data());
        return 2;
    }
    const std::span<const uint8_t> needleBytes(reinterpret_cast<const uint8_t*>(needle->data()),
                                               needle->size());

    const bool highlight = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    SearchList list;
    MakeSearchList(&list, needleBytes, matchCase);
    if (list.lessons.empty()) {
        std::fprintf(stderr, TrC("dayleaf-cli search: \"%.*s\" is in no lesson%s\n"),
                     static_cast<int>(words[0].size()), words[0].data(),
                     matchCase ? TrC(" (matching case)") : "");
        return 1;
    }
    if (list.daysOfTodaysCycle) {
        OpenUserRegistry(HiveFileMode::ReadOnly);
        gReader.progress = StudyProgress{};
        LoadStudyProgress(&gReader.progress);
    }
    for (const ListedLesson& lesson : list.lessons) {
        if (lesson.day != 0) {
            const HebrewDate hebrew = FixedToHebrew(lesson.day);
            const GregorianDate civil = FixedToGregorian(lesson.day);
            uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
            const int32_t length = FormatDateTitle(hebrew, title);
            const char* read = !lesson.inTodaysCycle                     ? ""
                               : IsDayRead(gReader.progress, lesson.day) ? "\tread"
                                                                         : "\tunread";
            std::printf("%s\t%04d-%02d-%02d\t0x%04X%s\n",
                        LessonBytesToTerminal({title, static_cast<size_t>(length)}).c_str(),
                        static_cast<int>(civil.year), static_cast<int>(civil.month),
                        static_cast<int>(civil.day), static_cast<unsigned>(lesson.id), read);
        } else {
            std::printf(TrC("(no day in the next 19 years)\t-\t0x%04X\n"),
                        static_cast<unsigned>(lesson.id));
        }
        for (const HitContext& hit : lesson.hits) {
            std::printf("%s\n", ContextLine(HitLine(list, lesson, hit), hit, highlight).c_str());
        }
    }
    return 0;
}
