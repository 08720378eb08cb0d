// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Going to a verse: the verses of one study cycle (which day's lesson holds each, how many each
// chapter has), a reference read as readers type it, in English or Spanish, and the move to
// the day with the verse at the top and marked.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "textview/verses.h"

class WindowHost;

struct CycleVerses {
    struct Lesson {
        FixedDay day = 0;
        LessonId id = 0;
        VerseRef first;  // its first and last verse
        VerseRef last;
    };
    std::vector<Lesson> lessons;               // in the order of the cycle's days
    std::vector<std::vector<int16_t>> verses;  // [book][chapter - 1]: the chapter's verses
};

// The lessons of the study cycle that holds `today` (or, when this edition carries none of its
// kind, of the next one it carries). Empty when no lesson could be loaded.
CycleVerses ReadCycleVerses(FixedDay today);

// The first lesson of the cycle that holds `ref` (verse 0: the chapter's first verse); null for
// none.
const CycleVerses::Lesson* LessonOfVerse(const CycleVerses& cycle, const VerseRef& ref);

struct ReadReference {
    bool ok = false;
    VerseRange range;     // whole chapters have verse 0
    std::string message;  // UTF-8, when !ok: what could not be read
};
// "Gen 12:10", "Ps 23:1-3", "1 Kgs 3:5", "1Kings 3", "Sal 23", "Génesis 1:1", "gn 1,1",
// "Genesis 1:31–2:3": book names and abbreviations of both languages, case and accents ignored.
// `language` is that of the names in the messages.
ReadReference ParseReference(std::string_view typed, const CycleVerses& cycle,
                             RefLanguage language);

// Goes to the day whose lesson holds the range's first verse, that verse at the top and the
// range marked. 1 when it is shown, 0 when its day could not be shown (GoToDay said why).
int GoToVerse(WindowHost& window, const CycleVerses& cycle, const VerseRange& range);
