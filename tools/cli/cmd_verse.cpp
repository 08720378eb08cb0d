// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli verse: where a verse is read in today's study cycle, and its text.
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "state/reader_state.h"
#include "textview/verse_lookup.h"
#include "tools/cli/commands.h"

// Joins the arguments into one reference, parses it against the verses of the current study cycle,
// and finds the lesson that holds the first verse. It then prints a heading with the reference,
// the text's name and the lesson's Hebrew and civil dates, followed by the verses cut out of that
// lesson. Nothing reaches standard output until the lesson has loaded. An unreadable reference
// returns 2, and a verse without a loadable lesson returns 3.
int RunVerseCommand(std::span<const std::string_view> args) {
    if (args.empty()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli verse: a reference, such as \"Genesis 12:10\"\n"));
        return 2;
    }
    // The words of a reference may come as separate arguments: verse Psalm 23.
    std::string typed;
    for (std::string_view a : args) {
        if (!typed.empty()) typed += ' ';
        typed += a;
    }
    const RefLanguage language = TextLanguageOf(gReader.settings.text);
    const GregorianDate today = ReadDeviceDate();
    const CycleVerses cycle = ReadCycleVerses(GregorianToFixed(today.month, today.day, today.year));
    const ReadReference ref = ParseReference(typed, cycle, language);
    if (!ref.ok) {
        std::fprintf(stderr, "dayleaf-cli verse: %s\n", ref.message.c_str());
        return 2;
    }
    // Only the first verse chooses the lesson. A null result becomes an empty LessonText, so the
    // one test below covers both a verse outside the cycle and a lesson that fails to load.
    const CycleVerses::Lesson* lesson = LessonOfVerse(cycle, ref.range.first);
    const LessonText text = lesson ? LoadLesson(lesson->id) : LessonText{};
    if (!text) {
        std::fprintf(stderr, TrC("dayleaf-cli verse: no lesson of this study cycle holds %s\n"),
                     FormatReference(ref.range, language).c_str());
        return 3;
    }
    const HebrewDate hebrew = FixedToHebrew(lesson->day);
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t titleLength = FormatDateTitle(hebrew, title);
    const GregorianDate civil = FixedToGregorian(lesson->day);
    std::printf("%s (%s)\n%s\t%04d-%02d-%02d\n\n", FormatReference(ref.range, language).c_str(),
                TextShortName(gReader.settings.text).c_str(),
                LessonBytesToTerminal({title, static_cast<size_t>(titleLength)}).c_str(),
                static_cast<int>(civil.year), static_cast<int>(civil.month),
                static_cast<int>(civil.day));

    // The range's paragraphs as a lesson of their own; a range that goes on past this lesson
    // ends with it.
    const LessonVerses map = MapLessonVerses(text.span());
    std::vector<uint8_t> part;
    for (const VerseSpan& s : map.spans) {
        // A last verse of 0 means the range runs to the end of that chapter. Verse 5 sorts after
        // verse 0 of its chapter, so the plain comparison with the range's end would drop it.
        const bool chapterOfRange = s.ref.book == ref.range.last.book &&
                                    s.ref.chapter == ref.range.last.chapter &&
                                    ref.range.last.verse == 0;
        VerseRef first = ref.range.first;
        // Keeps spans from the first verse to the last, both included.
        if (s.ref < first || (!(s.ref <= ref.range.last) && !chapterOfRange)) continue;
        part.insert(part.end(), text.data() + s.begin, text.data() + s.end);
    }
    // Ends the joined spans with a zero byte, so the buffer is not empty even when no span was
    // kept.
    part.push_back(0);
    const std::string out = PlainTextToTerminal(LessonToPlainText(part, LineEnd::Lf));
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
