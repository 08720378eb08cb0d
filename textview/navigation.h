// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Every move to another day: today, the previous or next day, a day from the calendar, a section
// from the index. The new day's lesson is shown, or the previous day is put back and the user
// is told.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>

#include "platform/types.h"

class WindowHost;

inline constexpr char16_t kLessonUnavailableText[] =
    u"Could not access the\r\nThe lesson for the selected day";

// Makes target (0: today) current and shows its lesson from the top. When the day lies in a
// leap cycle or its lesson cannot be loaded, the previous day comes back (it then counts as a
// chosen day) and the message is shown; the view keeps the previous lesson.
void GoToDay(WindowHost& window, FixedDay target);

// The day from the current Hebrew year on whose lesson is `id`: its month and day in the first
// year, from the current one, whose cycle has the id's leap-cycle bit; for a day-31 lesson, the
// 29th of the first such year whose month has 29 days. Bits 13-15 play no part.
void GoToLesson(WindowHost& window, LessonId id);

// The fixed day GoToLesson goes to for `id` from the Hebrew date `from`.
FixedDay LessonTargetDay(LessonId id, HebrewDate from);

// Where a reader is in a lesson, in terms every text of the lesson shares (all are cut at the
// same verses): the chapter heading counted from the lesson's start (-1: before the first) and
// the verse under it (0: the heading itself).
struct ReadingPlace {
    int heading = -1;
    int verse = 0;
};
// The place of the paragraph holding text offset `offset`.
ReadingPlace PlaceOfOffset(std::span<const uint8_t> text, uint32_t offset);
// The offset of the first text byte of the paragraph of `place`: the verse, else its heading,
// else 0.
uint32_t OffsetOfPlace(std::span<const uint8_t> text, ReadingPlace place);

// Shows the built text `index` (see resources/texts.h) on the same day, at the same verse, and
// makes it the settings' text. NoSuchText changes nothing; LessonUnavailable: its lesson of the
// day cannot be loaded, the text shown before comes back and the lesson message is shown.
enum class TextSwitch { Shown, NoSuchText, LessonUnavailable };
TextSwitch SwitchText(WindowHost& window, int index);

// Whether the reader follows the clock to a new day now: no day was chosen, the clock's date is
// no longer the current day, and the edition carries the new day's cycle (a day it does not
// carry waits for the reader's own move rather than raising a message unasked).
bool ClockHasMovedOn();
// Goes to today as the Today command does when ClockHasMovedOn; true when it did.
bool FollowTheClock(WindowHost& window);
