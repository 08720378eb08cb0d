// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The running edition's kind, a process-wide setting like the installed resources.
#include "content/edition_kind.h"

#include "content/lesson_store.h"

// Answers from one stored kind whether a cycle's lessons are carried and which table of contents
// to open. EditionIndexFor goes through EditionCarriesCycle, so both follow the latest
// SetEditionKind call. The two name functions use only the kind passed in.
EditionKind gEditionKind = EditionKind::Regular;

void SetEditionKind(EditionKind kind) { gEditionKind = kind; }

EditionKind CurrentEditionKind() { return gEditionKind; }

bool EditionCarriesCycle(bool leapCycle) {
    switch (gEditionKind) {
        case EditionKind::Regular: return !leapCycle;
        case EditionKind::Leap: return leapCycle;
        case EditionKind::Complete: return true;
    }
    return !leapCycle;
}

std::u16string_view EditionName(EditionKind kind) {
    switch (kind) {
        case EditionKind::Leap: return u"Dayleaf: Leap Year";
        case EditionKind::Complete: return u"Dayleaf: Complete";
        case EditionKind::Regular: break;
    }
    return u"Dayleaf: Regular Year";
}

std::string_view EditionNameAscii(EditionKind kind) {
    switch (kind) {
        case EditionKind::Leap: return "Dayleaf: Leap Year";
        case EditionKind::Complete: return "Dayleaf: Complete";
        case EditionKind::Regular: break;
    }
    return "Dayleaf: Regular Year";
}

LessonId EditionIndexFor(bool leapCycle) {
    // An edition that lacks the day's kind carries the other one: Regular on a leap day turns true
    // into false and gives IndexLessonId, while Complete keeps the day's own kind.
    const bool leapIndex = EditionCarriesCycle(leapCycle) ? leapCycle : !leapCycle;
    return leapIndex ? LeapIndexLessonId : IndexLessonId;
}
