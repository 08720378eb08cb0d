// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The selection in the lesson view: text offsets from where it began to where it was extended,
// the verses it covers, and what the pointer and the keyboard do with it; the shown position and
// box of each character.
//
// For whoever works on a selection (a quote, a note): SelectedVerses() is the verse range, and
// SelectionHooks the actions the toolkit side offers on it.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/surface.h"
#include "textview/lesson_view.h"
#include "textview/verses.h"

// The selected text offsets [start, end); equal when nothing is selected.
struct TextRange {
    uint32_t start = 0;
    uint32_t end = 0;
    bool empty() const { return start >= end; }
};

TextRange SelectionOf(const LessonView& view);
bool HasSelection(const LessonView& view);
void ClearSelection(LessonView& view);
// Both ends are cut to the text.
void SetSelection(LessonView& view, uint32_t anchor, uint32_t active);

// The numbered verses the selection touches, first to last; false when it touches none (nothing
// selected, or only a heading).
bool SelectedVerses(const LessonView& view, VerseRange* range);

// The first verse shown whole; when none is (a verse longer than the page), the first that
// begins on the page, else the one at the top. False without a shown verse.
bool FirstVerseOnScreen(LessonView& view, VerseSpan* verse);

// Selects the whole verse the text offset belongs to; false when it belongs to none (a heading).
bool SelectVerseAt(LessonView& view, uint32_t offset);

// From the keyboard: step +1 selects the first verse on screen when nothing is selected, else
// adds the verse after the last selected one; step -1 takes the last one back (the only one
// clears the selection). The selection becomes whole verses. False when nothing changed.
bool StepVerseSelection(LessonView& view, int step);

// Moves topRow so that the end the selection was last extended to is shown; true when it moved
// (nothing drawn).
bool ScrollSelectionIntoView(LessonView& view);

// The text offset of the character boundary nearest to window x, y on the shown lines: a point
// above the first shown line gives its start, one below the last its end. -1 without a shown
// line.
int32_t OffsetAtPoint(LessonView& view, int32_t x, int32_t y);

// The window box of the character at text offset `offset` as drawn now; false when it is not
// shown (off the page, a style byte, a space where a line broke).
bool CharacterBox(LessonView& view, uint32_t offset, Rect* box);

// What the toolkit side does with a selection; unset hooks are offered disabled.
struct SelectionHooks {
    void (*addNote)(const VerseRange& verses) = nullptr;
    void (*highlight)(const VerseRange& verses) = nullptr;
};
extern SelectionHooks gSelectionHooks;
