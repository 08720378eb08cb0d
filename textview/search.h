// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search through all lessons: the walk over the lesson ids from the shown day, the day a
// found lesson is shown on, and the heading banner drawn under a hit.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>

#include "platform/surface.h"
#include "platform/types.h"

class WindowHost;
struct LessonView;

// Finds the next occurrence of gSettings.searchString: first in the shown lesson after the
// previous hit, then in the following lessons in id order (keeping the leap-cycle bit of the
// current id), and at last from the top of the shown lesson. A hit in another lesson makes its
// day current and the view takes that lesson; in the complete edition that day is the nearest
// from the current one whose lesson, of either kind of cycle, holds the hit's paragraph. The hit is
// scrolled into view, marked and the banner drawn. True when a hit was shown; false for an empty
// search text, no view, or nothing found ("Not Found!" is shown, and the view, the day and the mark
// stay as they were). window: the main window (null: the one the view was built for).
bool SearchNext(WindowHost* window);

// Shows the hit at text offset `hit` of the view's text: scrolled into view, marked over
// `length` bytes, the heading banner drawn.
void ShowSearchHit(WindowHost* window, LessonView& view, uint32_t hit, uint32_t length);

// Orders the days of the study year that begins on 19 Kislev: Kislev 19 is 19, Kislev 1-18 are
// 391-408.
int32_t StudyYearPosition(int32_t month, int32_t day);

// The day on which the lesson `id`, found while `current` is shown, is made current: its date
// in the first year, from the current study year on, whose day with that date shows this very
// lesson (leap-cycle bit included). The day-31 lesson of Cheshvan or Kislev is shown on the
// 29th of a year in which that month has 29 days; a day-30 lesson needs a 30-day month.
FixedDay DayOfFoundLesson(LessonId id, const HebrewDate& current);

// A run of text bytes inside a lesson text; length 0 means none.
struct TextRun {
    const uint8_t* first = nullptr;
    uint32_t length = 0;
};

struct Headings {
    TextRun heading;     // the first paragraph when its style is exactly 0xCC
    TextRun subheading;  // the paragraph after the heading (else the first) when exactly 0xC1
};

inline constexpr uint8_t kHeadingStyle = 0xCC;
inline constexpr uint8_t kSubheadingStyle = 0xC1;

Headings FindHeadings(std::span<const uint8_t> text);

// Draws the heading and subheading of the view's text in a framed yellow box at the bottom of
// the text area. Nothing is remembered: the next painting of the area removes it.
void DrawHeadingBanner(LessonView& view);

// n one-pixel rings of `colour` around *rect, the inside filled white; each ring moves the
// rectangle's sides one pixel inwards.
void DrawRings(Surface& surface, Rect* rect, Colour colour, int n);
