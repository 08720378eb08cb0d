// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Two texts side by side: the lesson in the main text and, beside it, the same lesson in another
// built text, verse for verse.
//
// Both columns are laid out on their own, then cut at the verses they share (headings, and every
// verse both texts have, in text order) and padded with empty rows so that each verse starts at
// the same row and the same height in both: the longer one sets the height. The main view keeps
// every part of its own (search, selection, the read mark, notes); the parallel view only follows
// its top row and shows the verses selected in the main one.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/surface.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"
#include "textview/verses.h"

// Neither column is narrower than this many em of the body text.
inline constexpr int32_t kParallelColumnEm = 20;

// The text to show beside the settings' text: gSettings.parallelText when it names another
// installed text, else -1.
int ParallelTextWanted();

// The two columns of a text area `width` pixels wide: each half keeps the reading column placed
// in it (PlaceReadingColumn), and without a reading measure the halves stand an em apart. False
// (and *main the whole width's column) when either column would be narrower than
// kParallelColumnEm em.
struct ColumnPair {
    ColumnSpan main;
    ColumnSpan other;  // offsets from the area's left edge, as main's
};
bool PlaceParallelColumns(int32_t width, int32_t em, int32_t columnEm, ColumnPair* pair);

// Decides whether the main view shows two columns and places both (not laid out): sets
// view.parallelShown, view.area and the parallel view's area; true when two columns are placed.
// em is the body text's height.
bool FitParallelColumns(LessonView& view, int32_t em);

// After the main view was laid out: loads the parallel text's lesson of the day when it is not
// held yet, lays it out in its column and pads both views. A lesson that cannot be loaded leaves
// the main view alone and sets ParallelShown::Unavailable.
void AlignParallel(LessonView& view);

// Draws the parallel column of the main view at the main view's top row.
void DrawParallel(LessonView& view, Background background);

// Makes the parallel view's selection the verses the main view's selection touches; clears it
// when those are none.
void MirrorSelection(const LessonView& view);

// Whether a line is one of the empty rows that align the columns (a line of no characters that
// is no rule and has no label).
inline bool IsPadLine(const ViewLine& line) {
    return line.length == 0 && line.labelWidth == 0 && !IsRuleStyle(line.style);
}

// The parallel view while two columns are shown, else null.
LessonView* ShownParallel(const LessonView& view);

// The row at which the paragraphs from text offset `begin` start: that of the first line starting
// at or after it (rowCount when none does).
int32_t RowStartingAt(const LessonView& view, uint32_t begin);
