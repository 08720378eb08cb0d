// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The section index dialog ("Choose Section") without its window: building the tree from the
// index and the bookmark branch, the size change, scrolling, taps, OK and Cancel.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>

#include "content/lesson_store.h"
#include "dialogs/section_tree.h"
#include "platform/surface.h"
#include "platform/window_host.h"
#include "settings/settings_model.h"

struct IndexDialogState {
    LessonId result = 0;           // the tapped lesson, the initial one after OK, 0 after Cancel
    LessonId initial = 0;          // the current lesson when the dialog opened
    WindowHost* window = nullptr;  // not owned; its scroll bar is the tree's
    Surface* surface = nullptr;    // not owned
    Rect client;                   // the tree's area: the client less the scroll bar
    std::unique_ptr<SectionTree> tree;
    const FontChoice* choice = nullptr;
};

// Resets the state for an opening on lesson `current`.
void OpenIndex(IndexDialogState* state, LessonId current, const FontChoice* choice);

// The decoded index with the bookmark branch in front (no buffer when neither exists). The index
// is the one of the current day's kind of cycle when the edition carries that kind (the leap
// cycles' own in a leap cycle), else the one the edition has; in the complete edition the
// branch lists the bookmarks of both kinds.
LessonText LoadIndexRecords();

// Initialisation: the tree over the window's client area less scrollBarWidth, laid out from
// records, the current lesson revealed, the scroll bar set.
void BuildTree(IndexDialogState* state, WindowHost* window, int32_t scrollBarWidth,
               LessonText records);

// Size change to a client area of width x height: the new layout keeps the shown and open nodes.
void ResizeIndex(IndexDialogState* state, int32_t width, int32_t height, int32_t scrollBarWidth);

// The bar's range 0 .. maxTopLine, position topLine, redrawn.
void UpdateTreeScrollBar(IndexDialogState* state);

// Paint: the tree with the area erased first.
void PaintIndex(IndexDialogState* state);

// Up to PageDown scroll by a line; the others act on the highlighted entry: Next and Previous
// move it, Open and Close open or close its branch, Choose takes it as a tap does.
enum class TreeKey { Up, PageUp, Down, PageDown, Next, Previous, Open, Close, Choose, Other };
// True when a lesson was chosen (result is set and the dialog closes with 1).
bool IndexKeyDown(IndexDialogState* state, TreeKey key);

// The mouse wheel: lines > 0 scrolls the tree down by that many lines, < 0 up.
void IndexWheel(IndexDialogState* state, int32_t lines);

// The highlight at the opening: the first shown node of lesson `current` (the bookmark entry
// before the index's), else the shown node nearest to the index entry the day falls under, else
// the first node.
void HighlightCurrent(SectionTree* tree, LessonId current);

enum class ScrollRequest {
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ThumbTrack,
    ThumbPosition,
    Top,
    Bottom,
    Other
};
// The lines a scroll bar request moves; thumb: the bar's position for the thumb requests.
int32_t TreeScrollDelta(const SectionTree& tree, ScrollRequest request, int32_t thumb);
void IndexScrollBar(IndexDialogState* state, ScrollRequest request, int32_t thumb);

// A click; true when a lesson was chosen (result is set and the dialog closes with 1).
bool IndexStylusDown(IndexDialogState* state, int32_t x, int32_t y);

void IndexOk(IndexDialogState* state);      // result stays the initial lesson
void IndexCancel(IndexDialogState* state);  // result 0

// Destruction: the tree goes, the surface is no longer used.
void CloseIndex(IndexDialogState* state);
