// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli date: the Hebrew date, lesson id and day number of civil dates.
#include <cstdio>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "tools/cli/commands.h"

namespace {

void PrintDay(const GregorianDate& civil) {
    const FixedDay day = GregorianToFixed(civil.month, civil.day, civil.year);
    const HebrewDate hebrew = FixedToHebrew(day);
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t length = FormatDateTitle(hebrew, title);
    // Another language's month names are not ASCII: the terminal's characters, not lesson bytes.
    const std::string shown = LessonBytesToTerminal({title, static_cast<size_t>(length)});
    std::printf("%s\t0x%04X\t%d\n", shown.c_str(), static_cast<unsigned>(ScheduleLessonId(hebrew)),
                static_cast<int>(day));
}

}  // namespace

int RunDateCommand(std::span<const std::string_view> args) {
    if (args.empty()) {
        PrintDay(ReadDeviceDate());
        return 0;
    }
    int status = 0;
    for (std::string_view arg : args) {
        if (auto civil = ParseCivilDate(arg)) {
            PrintDay(*civil);
        } else {
            std::fflush(stdout);
            std::fprintf(
                stderr,
                TrC("dayleaf-cli date: \"%.*s\" is not a real date of the form YYYY-MM-DD\n"),
                static_cast<int>(arg.size()), arg.data());
            status = 2;
        }
    }
    return status;
}
