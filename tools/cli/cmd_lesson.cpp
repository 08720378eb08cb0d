// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli lesson: a day's lesson as plain text for the terminal.
#include <cstdio>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "tools/cli/commands.h"

namespace {

// Turns a civil date, given or read from the device clock, into that day's lesson on standard
// output. The date becomes a fixed day and then a Hebrew date, from which come the title used in
// messages, the kind of cycle and the lesson id. Failures go to standard error, and the exit code
// tells them apart: 2 for bad arguments, 3 for a day without a lesson to show.
const char* FailureReason(LoadFailure failure) {
    switch (failure) {
        case LoadFailure::NoResource: return TrC("its lesson is not in this edition");
        case LoadFailure::Unavailable: return TrC("its lesson's resource cannot be read");
        case LoadFailure::NoRecord: return TrC("its lesson's record is missing");
        case LoadFailure::BadRecord: return TrC("its lesson's record is damaged");
        case LoadFailure::SizeMismatch: return TrC("its lesson's record is cut short");
    }
    return TrC("its lesson cannot be loaded");
}

}  // namespace

int RunLessonCommand(std::span<const std::string_view> args) {
    if (args.size() > 1) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli lesson: one date at most (YYYY-MM-DD)\n"));
        return 2;
    }
    GregorianDate civil;
    if (args.empty()) {
        civil = ReadDeviceDate();
    } else if (auto parsed = ParseCivilDate(args[0])) {
        civil = *parsed;
    } else {
        // The argument is a view with no promised closing zero, so its length goes along as the
        // precision of %.*s, which has to be an int.
        std::fprintf(
            stderr, TrC("dayleaf-cli lesson: \"%.*s\" is not a real date of the form YYYY-MM-DD\n"),
            static_cast<int>(args[0].size()), args[0].data());
        return 2;
    }

    const FixedDay day = GregorianToFixed(civil.month, civil.day, civil.year);
    const HebrewDate hebrew = FixedToHebrew(day);
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    // The title is written as lesson bytes and its length returned, so it is converted below
    // before it can stand in a terminal message.
    const int32_t titleLength = FormatDateTitle(hebrew, title);
    char dateText[64];
    const std::string shownTitle = LessonBytesToTerminal({title, static_cast<size_t>(titleLength)});
    std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d (%s)", static_cast<int>(civil.year),
                  static_cast<int>(civil.month), static_cast<int>(civil.day), shownTitle.c_str());

    // As in the reader: a day whose kind of cycle this edition does not carry is refused
    // without asking the store.
    const bool leapCycle = IsLeapCycleDate(hebrew);
    if (!EditionCarriesCycle(leapCycle)) {
        // The Hebrew year number changes at month 7, but a cycle starts on 19 Kislev, in month 9.
        // A day from month 7 up to 18 Kislev therefore lies in the cycle begun the year before: 18
        // Kislev 5787 gives 5786, while 19 Kislev 5787, or a day of month 1 in 5787, gives 5787.
        const bool beganLastYear =
            hebrew.month == 7 || hebrew.month == 8 || (hebrew.month == 9 && hebrew.day <= 18);
        const int32_t first = beganLastYear ? hebrew.year - 1 : hebrew.year;
        std::fprintf(stderr,
                     TrC("dayleaf-cli lesson: no lesson for %s: the day lies in a study cycle %s "
                         "(19 Kislev %d to 18 Kislev %d), and this edition (%s) holds the lessons "
                         "of %s only\n"),
                     dateText, leapCycle ? TrC("with a leap month") : TrC("without a leap month"),
                     static_cast<int>(first), static_cast<int>(first + 1),
                     EditionNameAscii(CurrentEditionKind()).data(),
                     leapCycle ? TrC("regular years") : TrC("cycles with a leap month"));
        return 3;
    }
    const LessonId id = ScheduleLessonId(hebrew);
    LoadFailure failure{};
    const LessonText text = LoadLesson(id, &failure);
    if (!text) {
        std::fprintf(stderr, TrC("dayleaf-cli lesson: no lesson for %s: %s (lesson 0x%04X)\n"),
                     dateText, FailureReason(failure), static_cast<unsigned>(id));
        return 3;
    }
    const std::string out = PlainTextToTerminal(LessonToPlainText(text.span(), LineEnd::Lf));
    // Written by length and not as a format, so a percent sign in the lesson comes out as it is.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
