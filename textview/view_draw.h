// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Drawing a laid-out view into its text area, the search mark, scrolling by rows, the scroll
// bar, and clicks on the text area.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <vector>

#include "platform/surface.h"
#include "platform/types.h"
#include "textview/lesson_view.h"

class WindowHost;

inline constexpr Colour kMarkTextColour = kBlue;
inline constexpr Colour kMarkBackColour = kYellow;

// Where drawing starts: the line, its window y and the height left for rows.
struct FirstRow {
    uint32_t line = 0;
    int32_t y = 0;
    int32_t room = 0;
};

// Pulls a topRow beyond rowCount back to maxTopRow, then finds the line of topRow. When topRow
// is a blank row, drawing starts with the next line, one row lower.
FirstRow FindFirstRow(LessonView& view);

// The rows the next DrawView will fit, counted as it counts drawnRows, without drawing; 0 when
// it would draw nothing.
int32_t FittingRows(const LessonView& view);

// Draws the rows from topRow down as far as whole rows fit, sets drawnRows and draws the mark.
// ViewStatus::Ok, or NoView (nothing drawn, not even the erase) without view, text or line
// table.
ViewStatus DrawView(LessonView* view, Background background);
ViewStatus DrawMarks(LessonView* view);
// Overdraws the marked part of count characters at text offset runOffset drawn at x, y.
void DrawMarkedRun(LessonView& view, uint32_t runOffset, int32_t count, int32_t x, int32_t y);
// A shape drawn with a range, in the page's text colour, so that a theme tells its marks apart
// by more than colour: a frame round it, or a line under it (one, two, dotted, dashed).
enum class RangeCue : uint8_t { None, Frame, Line, DoubleLine, DottedLine, DashedLine };
// The shape under highlight colour 1 .. 4 in a theme with shapes, else None.
RangeCue HighlightCue(size_t colour);
// The same for the part inside the text offsets [from, to), in the given colours.
void DrawRangeRun(LessonView& view, uint32_t runOffset, int32_t count, int32_t x, int32_t y,
                  uint32_t from, uint32_t to, Colour text, Colour back,
                  RangeCue cue = RangeCue::None);
// Overdraws the shown characters at text offsets [from, to) in the given colours (the search
// mark, the selection).
void DrawRange(LessonView& view, uint32_t from, uint32_t to, Colour text, Colour back,
               RangeCue cue = RangeCue::None);

// The label of a labelled line: from its first byte up to the next space or the paragraph's
// end; then the spaces after it.
struct LabelSpan {
    uint32_t length = 0;
    uint32_t after = 0;  // offset of the first byte after the label and its spaces
};
LabelSpan FindLabel(const LessonView& view, uint32_t start);
// The width of count bytes (widened, stopping at a 0 byte) in the selected font; *height, when
// given, is the font's row height.
int32_t MeasureRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t* height);

// What is kept beside verses, as text offsets of the shown text: verses coloured and verses
// with a note. Whoever keeps them (notes/) fills them through gViewDecorator at each draw.
struct ViewHighlight {
    uint32_t from = 0;  // [from, to): the verse's paragraphs
    uint32_t to = 0;
    uint8_t colour = 0;  // 1 .. 4: gPalette.highlight[colour - 1]
};
struct ViewDecorations {
    std::vector<ViewHighlight> highlights;
    std::vector<uint32_t> noteMarks;  // the offset of the first character of each verse with a note
};
extern void (*gViewDecorator)(const LessonView& view, ViewDecorations* out);

// The box of the note mark beside the shown line `line` at window y: left of its label (the
// verse number), in the margin.
Rect NoteMarkBox(const LessonView& view, const ViewLine& line, int32_t y);
// The text offset of the verse whose note mark is at window x, y (a little room around the
// mark counts), or -1 when there is none.
int32_t NoteMarkAt(LessonView& view, int32_t x, int32_t y);

// Draws count bytes (widened, stopping at a 0 byte) centred in x, y, width, height, one line.
void DrawRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t x, int32_t y,
             int32_t width, int32_t height);
// DrawRun in the given colours; the surface's colours are set back afterwards.
void DrawColouredRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t x, int32_t y,
                     int32_t width, int32_t height, Colour text, Colour back);
void EraseArea(Surface& surface, const ViewArea& area);

// Moves topRow by delta rows and redraws. ViewStatus::NothingMoved when nothing moved (a
// forward move from maxTopRow or beyond is refused), else the status of DrawView.
ViewStatus ScrollBy(LessonView* view, int32_t delta);
// True when a line holding offset was found and topRow set (nothing drawn).
bool ScrollToOffset(LessonView* view, uint32_t offset);

// With FlagScrollBar: the bar's range 0 .. maxTopRow of gLessonView, position topRow.
void UpdateScrollBar(WindowHost* window);

// The page step of a step mode (PageStepMode or TapStepMode value): drawnRows / 2 for modes 2
// and 4, else drawnRows - 1.
int32_t PageStep(uint32_t mode, int32_t drawnRows);
uint32_t PageStepMode(uint32_t flags);
uint32_t TapStepMode(uint32_t flags);

// The area widened by the surrounding gutter on the left, right and top.
bool InTextArea(const LessonView& view, int32_t x, int32_t y);
// Pages back or forward for a tap in the first or second half of the area (upper and lower with
// FlagTapVertical). False when the tap is outside or tap scrolling is off.
bool TapPage(WindowHost* window, LessonView* view, int32_t x, int32_t y);
