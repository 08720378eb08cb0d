// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The text view: the lesson being shown, its line table, fonts by font key, the text area, the
// scroll position and the search mark; and the layout that breaks a lesson into lines.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <vector>

#include "content/lesson_store.h"
#include "platform/surface.h"
#include "settings/settings_model.h"
#include "textview/lesson_text.h"

// What the view's operations report.
enum class ViewStatus {
    Ok,
    LayoutFailed,  // ApplyFont: the new layout failed, nothing drawn
    NoText,
    NoView,
    NoMemory,
    NotLessonText,
    BadSize,
    NothingMoved,  // ScrollBy: the move was refused, nothing drawn
};

inline constexpr uint32_t kStyleFontWithColour = 0x100;  // StyleFont request: set the colour too
inline constexpr Colour kHeadingColour = kBlue;

// One laid-out line. The entry after the last line is all zero (style 0 ends every walk).
struct ViewLine {
    uint16_t start;       // text offset of the first character (of the label on a labelled line)
    uint16_t length;      // characters drawn at x; 0 for a rule
    uint16_t x;           // window x of the text; a label sits labelWidth pixels left of it
    uint16_t labelWidth;  // label column on the first line of a labelled paragraph, else 0
    uint16_t width;       // measured width of the characters at x; a rule's length
    uint16_t height;      // row height in pixels
    uint8_t style;        // paragraph style; the blank-row bit only on the paragraph's last line
};

struct StyleFontEntry {
    uint8_t key;      // font key: style & 0x1F
    FontHandle font;  // None after the fonts were released
};

// Newest first; searched linearly (a lesson uses a handful of keys).
using FontCache = std::vector<StyleFontEntry>;

struct ViewArea {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// What the parallel column of the main view shows (textview/parallel.h).
enum class ParallelShown : uint8_t {
    Off,          // no parallel text chosen: one column
    Shown,        // two columns, aligned verse by verse
    TooNarrow,    // chosen, but the text area has no room for two columns: one column
    Unavailable,  // chosen, but its lesson of the day could not be loaded: one column
};

struct LessonView {
    std::unique_ptr<ViewLine[]> lines;  // capacity + 1 entries
    Surface* surface = nullptr;         // not owned: the main window's surface
    LessonText text;
    int32_t drawnRows = 0;  // rows drawn by the last DrawView; the page step comes from it
    FontChoice font;
    FontCache fontCache;
    ViewArea area;
    uint16_t topRow = 0;     // first row shown
    uint16_t rowCount = 0;   // lines plus the blank rows after them
    uint16_t lineCount = 0;  // entries in use, the terminator not counted
    uint16_t capacity = 0;   // lines the table holds before it must grow
    uint16_t maxTopRow = 0;  // the largest top row for which the text area is still full
    uint16_t markStart = 0;  // search mark as text offsets; 0 and 0: no mark
    uint16_t markEnd = 0;
    uint16_t readStart = 0;  // the paragraph being read aloud, text offsets of its style byte
    uint16_t readEnd = 0;    // and its terminator; 0 and 0: none
    uint16_t sayFrom = 0;    // the sentence being said in it, text offsets from .. to; equal:
    uint16_t sayTo = 0;      // none
    // The selection as text offsets: from where it began to where it was extended (either may be
    // the smaller); equal: nothing selected. A new text clears it, a new layout keeps it.
    uint16_t selectAnchor = 0;
    uint16_t selectActive = 0;
    // The main view's second column: another text of the same lesson, laid out beside it with
    // rows added to both so that every verse starts at the same row (textview/parallel.h).
    std::unique_ptr<LessonView> parallel;
    ParallelShown parallelShown = ParallelShown::Off;
    int32_t parallelText = -1;  // the text and lesson the parallel view holds
    LessonId parallelLesson = 0;
    bool hideLabels = false;  // a parallel column: its verse numbers stand in the main column
};

// The one view of the program, made with the main window and released by the settings save.
extern std::unique_ptr<LessonView> gLessonView;

inline constexpr uint16_t kLineTableStep = 128;

// Null without a surface or without memory. rect: left, top, right, bottom, or null for an
// empty area. capacity > 0 makes a line table of capacity + 1 entries (no table if that fails).
std::unique_ptr<LessonView> CreateView(Surface* surface, const Rect* rect, const FontChoice& choice,
                                       int32_t capacity);

// What LayoutText does with the view's text when it lays out another one.
enum class OldText { Keep, Release };

// Lays out *text. With Release, the view's text is released and *text adopted (moved from) on
// success; with Keep, pass &view->text (another text is adopted as with Release). A text that
// is not adopted stays with the caller. topRow survives; the mark, rowCount and maxTopRow are
// cleared first. Returns ViewStatus::Ok, NoText (text null; with Release the view's text is
// released), NoView, NoMemory or NotLessonText.
ViewStatus LayoutText(LessonView* view, LessonText* text, OldText old);

// Grows the line table by kLineTableStep. On failure the old table is terminated at line i and
// ViewStatus::NoMemory returned.
ViewStatus GrowLines(LessonView& view, uint32_t i);

// Sets maxTopRow from the rows at the end of the text that fill the area.
void ComputeMaxTopRow(LessonView& view);

// width and count are in-out: on entry the room in pixels and the characters offered (at most
// count bytes are read, stopping at a 0 byte); on return how many fit and their width.
void MeasureFit(Surface& surface, const uint8_t* bytes, int32_t& width, int32_t& count);

// ViewStatus::NoView, BadSize (nothing changes) or the status of laying the text out again.
ViewStatus SetViewSize(LessonView* view, int32_t width, int32_t height);

// choice null: releases every cached font (the entries stay) and returns ViewStatus::Ok.
// Otherwise remakes the cached fonts from *choice, lays out again and redraws: LayoutFailed when
// the layout fails, else the status of DrawView.
ViewStatus ApplyFont(LessonView* view, const FontChoice* choice);

// The font of font key key & 0x1F built from choice (kFontKeyMask, kStyleLarge, ...).
FontHandle MakeStyleFont(Surface& surface, const FontChoice& choice, uint32_t key);

// Selects the font of request & 0x1F, making it on first use, and returns the font selected
// before. With kStyleFontWithColour, also sets the text colour: kHeadingColour for large bold
// keys, else black. The general form serves any owner of a font cache (the section tree).
FontHandle StyleFont(Surface& surface, FontCache& cache, const FontChoice& choice,
                     uint32_t request);
FontHandle StyleFont(LessonView& view, uint32_t request);

// Releases the text, the line table, the cached fonts and the record (view becomes null).
// When the window gave its surface back first, it sets view->surface to null before this; the
// fonts then went with the surface.
void DestroyView(std::unique_ptr<LessonView>& view);
