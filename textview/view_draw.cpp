// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Drawing of the laid-out view, the search mark, row scrolling, the scroll bar and taps.
#include "textview/view_draw.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "platform/window_host.h"
#include "settings/theme.h"
#include "textview/lesson_text.h"
#include "textview/parallel.h"
#include "textview/text_window.h"

namespace {

// Paints the laid-out lines of a LessonView from its topRow down, and turns scrolling and taps
// into a new topRow. The painting, measuring and hit-testing loops share one walk: FindFirstRow or
// FirstRowAt gives the starting line, and the walk stops at a line of style 0 or at one that no
// longer fits. A line flagged kStyleBlankRow takes two rows, and topRow, rowCount and drawnRows
// all count rows, not lines. DrawView paints the plain text first and then redraws highlights, the
// spoken range, the search mark and the selection over it. The drawnRows it leaves behind sets the
// step of the next tap.
bool CanDraw(const LessonView* view) { return view && view->text && view->lines && view->surface; }

// A rule or the end of the lines has no font of its own, so style 1 stands in and StyleFont still
// gets a text style to start from.
uint32_t DrawKey(uint8_t style) { return style == 0 || IsRuleStyle(style) ? 1 : style; }

// count bytes at offset, cut to the text's bytes.
int32_t ClampRun(const LessonView& view, uint32_t offset, int32_t count) {
    // The test also keeps the unsigned subtraction below from wrapping. With 100 bytes of text,
    // offset 95 and count 10 give 5.
    if (offset >= view.text.size || count <= 0) return 0;
    return static_cast<int32_t>(
        std::min<uint32_t>(static_cast<uint32_t>(count), view.text.size - offset));
}

}  // namespace

// The label is what stands before the first space or zero byte. For "12 In" at offset 0 the length
// is 2 and `after` is 3, where the text proper begins. A start past the end gives length 0 and
// `after` at the text's size.
LabelSpan FindLabel(const LessonView& view, uint32_t start) {
    const uint8_t* bytes = view.text.data();
    const uint32_t size = view.text.size;
    uint32_t end = std::min(start, size);
    while (end < size && bytes[end] != 0 && bytes[end] != ' ') ++end;
    uint32_t after = end;
    while (after < size && bytes[after] == ' ') ++after;
    return {end - std::min(start, size), after};
}

int32_t MeasureRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t* height) {
    if (!bytes || count <= 0) {
        if (height) *height = 0;
        return 0;
    }
    const char16_t* wide = WidenText(bytes, static_cast<uint32_t>(count), SharedWideBuffer());
    // The height is left untouched here, so a caller that uses it sets it to 0 first.
    if (!wide) return 0;
    size_t n = 0;
    while (n < static_cast<size_t>(count) && wide[n] != 0) ++n;
    // Measures only up to the first zero character, as DrawRun draws, so that widths match what is
    // painted.
    TextExtent extent = surface.MeasureText(std::u16string_view(wide, n));
    if (height) *height = extent.height;
    return extent.width;
}

namespace {

bool IsReadLine(const LessonView& view, const ViewLine& line) {
    // The rows that align two columns carry no text of the paragraph.
    return (view.readStart != 0 || view.readEnd != 0) && line.start >= view.readStart &&
           line.start <= view.readEnd && !IsPadLine(line);
}

// The stripe beside the paragraph being read aloud stands in the margin left of the text when
// there is one, else at the text area's left edge.
constexpr int32_t kReadStripeWidth = 4;
constexpr int32_t kReadStripeGap = 4;

// The margin has to hold stripe and gap, 8 in all. With area.left 20 and fullLeft 10 the stripe
// starts at 12 and ends at 16; with fullLeft 14 it starts at 20, inside the text area. DrawView
// erases by the same result.
int32_t ReadStripeLeft(const LessonView& view) {
    const int32_t margin = view.area.left - gTextWindow.fullLeft;
    return margin >= kReadStripeWidth + kReadStripeGap
               ? view.area.left - kReadStripeWidth - kReadStripeGap
               : view.area.left;
}

// Has to come before the line's text, which it would otherwise cover. The stripe follows the band
// because the two overlap when the margin is too narrow.
void DrawReadBand(LessonView& view, const ViewLine& line, int32_t y) {
    Surface& surface = *view.surface;
    const ViewArea& a = view.area;
    surface.FillRect(Rect{a.left, y, a.left + a.width, y + line.height}, gPalette.readBack);
    const int32_t stripe = ReadStripeLeft(view);
    surface.FillRect(Rect{stripe, y, stripe + kReadStripeWidth, y + line.height}, gPalette.readBar);
}

}  // namespace

namespace {

// Turns a row number into a line index and a starting y. Lines are counted until their rows reach
// topRow.
FirstRow FirstRowAt(const LessonView& view, uint32_t topRow) {
    FirstRow first;
    first.y = view.area.top;
    first.room = view.area.height;
    if (!view.lines) return first;
    uint32_t rows = 0;
    uint32_t i = 0;
    while (view.lines[i].style != 0 && rows < topRow && i < view.capacity) {
        rows += (view.lines[i].style & kStyleBlankRow) ? 2 : 1;
        ++i;
    }
    first.line = i;
    if (rows > topRow && i > 0) {
        const int32_t blank = view.lines[i - 1].height;
        first.y += blank;
        first.room -= blank;
    }
    return first;
}

}  // namespace

FirstRow FindFirstRow(LessonView& view) {
    // A topRow past the end is corrected in the view itself, so even drawing can change it.
    if (view.topRow > view.rowCount) view.topRow = view.maxTopRow;
    return FirstRowAt(view, view.topRow);
}

int32_t FittingRows(const LessonView& view) {
    if (!CanDraw(&view)) return 0;
    // The same correction as in FindFirstRow, made on a copy because the view is const here.
    const uint32_t top = view.topRow > view.rowCount ? view.maxTopRow : view.topRow;
    const FirstRow first = FirstRowAt(view, top);
    int32_t room = first.room;
    int32_t rows = 0;
    for (uint32_t i = first.line; i <= view.capacity && view.lines[i].style != 0; ++i) {
        const ViewLine& line = view.lines[i];
        // Only the line itself has to fit. With room for 30 and a line of height 20 that has a
        // blank row, both rows are counted although the blank one is cut off; DrawView counts
        // drawnRows the same way.
        if (room < line.height) break;
        const int n = (line.style & kStyleBlankRow) ? 2 : 1;
        room -= line.height * n;
        rows += n;
    }
    return rows;
}

void DrawRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t x, int32_t y,
             int32_t width, int32_t height) {
    if (!bytes || count <= 0) return;
    const char16_t* wide = WidenText(bytes, static_cast<uint32_t>(count), SharedWideBuffer());
    if (!wide) return;
    // Text ends at the first zero character even when `count` goes further.
    size_t n = 0;
    while (n < static_cast<size_t>(count) && wide[n] != 0) ++n;
    surface.DrawTextCentred(Rect{x, y, x + width, y + height}, std::u16string_view(wide, n));
}

// Puts the surface's own colours back, so that callers can mix coloured runs with plain ones.
void DrawColouredRun(Surface& surface, const uint8_t* bytes, int32_t count, int32_t x, int32_t y,
                     int32_t width, int32_t height, Colour text, Colour back) {
    const Colour oldText = surface.SetTextColour(text);
    const Colour oldBack = surface.SetBackgroundColour(back);
    DrawRun(surface, bytes, count, x, y, width, height);
    surface.SetTextColour(oldText);
    surface.SetBackgroundColour(oldBack);
}

void EraseArea(Surface& surface, const ViewArea& area) {
    surface.FillRect(Rect{area.left, area.top, area.left + area.width, area.top + area.height},
                     gPalette.page);
}

// Null means no highlights and no note marks. It is called anew for every drawing and every
// NoteMarkAt, so its results are not kept between them.
void (*gViewDecorator)(const LessonView& view, ViewDecorations* out) = nullptr;

namespace {

// The first shown line of each verse that has a note, with its window y.
template <typename Visit>
void ForEachMarkedLine(LessonView& view, const std::vector<uint32_t>& marks, Visit visit) {
    // `marks` has to be sorted upwards, since `next` only moves forward through them; both callers
    // sort first.
    if (marks.empty()) return;
    FirstRow first = FindFirstRow(view);
    int32_t y = first.y;
    int32_t room = first.room;
    size_t next = 0;
    // A verse is marked on the line where it begins.
    while (next < marks.size() && marks[next] < view.lines[first.line].start) ++next;
    for (uint32_t i = first.line; i <= view.capacity && view.lines[i].style != 0; ++i) {
        const ViewLine& line = view.lines[i];
        if (room < line.height) break;
        const uint32_t end = uint32_t{line.start} + line.length;
        bool marked = false;
        uint32_t mark = 0;
        // Takes every mark up to the line's end, and the line is visited once with the last of
        // them: for a line from 40 to 50, marks 42 and 48 give one visit with 48. Marks used up by
        // a rule line are not visited.
        while (next < marks.size() && marks[next] <= end) {
            marked = marked || !IsRuleStyle(line.style);
            mark = marks[next++];
        }
        if (marked) visit(line, y, mark);
        const int rows = (line.style & kStyleBlankRow) ? 2 : 1;
        y += line.height * rows;
        room -= line.height * rows;
    }
}

void DrawDecorations(LessonView& view) {
    if (!gViewDecorator || !CanDraw(&view)) return;
    ViewDecorations found;
    gViewDecorator(view, &found);
    for (const ViewHighlight& h : found.highlights) {
        // Highlight colours count from 1, so 0 or a number past the palette is skipped before it
        // is used as an index.
        if (h.colour < 1 || h.colour > gPalette.highlight.size()) continue;
        DrawRange(view, h.from, h.to, gPalette.text, gPalette.highlight[h.colour - 1u],
                  HighlightCue(h.colour));
    }
    // The highlights are drawn before the note marks, so a bar that overlaps a highlighted run
    // stays visible.
    std::sort(found.noteMarks.begin(), found.noteMarks.end());
    ForEachMarkedLine(view, found.noteMarks, [&](const ViewLine& line, int32_t y, uint32_t) {
        // Hollow where shapes count, so that it is not taken for the reading stripe.
        const Rect box = NoteMarkBox(view, line, y);
        if (gPalette.shapes) {
            view.surface->FrameRect(box, gPalette.noteMark);
        } else {
            view.surface->FillRect(box, gPalette.noteMark);
        }
    });
}

}  // namespace

Rect NoteMarkBox(const LessonView& view, const ViewLine& line, int32_t y) {
    // A bar left of the verse number, in the margin, as wide as the margin allows; never left of
    // the window's text area.
    const int32_t start = line.x - line.labelWidth;
    // The smaller of the two left edges, so that the bar can use the margin when there is one.
    const int32_t floor = std::min(view.area.left, gTextWindow.fullLeft);
    const int32_t room = start - floor;
    // Three to five wide. With start 20, floor 10 and a line height of 20, room is 10, the width 5
    // and the gap 5, so the bar runs from 10 to 15. It is 15 high and starts 2 below y.
    const int32_t width = std::clamp(room - 3, 3, 5);
    const int32_t left = std::max(floor, start - std::max(3, line.height / 4) - width);
    const int32_t height = std::max(8, line.height * 3 / 4);
    const int32_t top = y + (line.height - height) / 2;
    return Rect{left, top, left + width, top + height};
}

// Asks the decorator again and walks the same lines as DrawDecorations, so the boxes tested are
// those that would be drawn now. Returns the text offset of the mark, or -1 for none.
int32_t NoteMarkAt(LessonView& view, int32_t x, int32_t y) {
    if (!gViewDecorator || !CanDraw(&view)) return -1;
    ViewDecorations found;
    gViewDecorator(view, &found);
    std::sort(found.noteMarks.begin(), found.noteMarks.end());
    int32_t hit = -1;
    ForEachMarkedLine(view, found.noteMarks, [&](const ViewLine& line, int32_t top, uint32_t mark) {
        const Rect box = NoteMarkBox(view, line, top);
        // The target is larger than the bar: the full line height, and some room on either side.
        const int32_t slack = std::max(3, line.height / 4);
        if (x >= box.left - slack && x <= box.right + slack && y >= top && y < top + line.height) {
            hit = static_cast<int32_t>(mark);
        }
    });
    return hit;
}

ViewStatus DrawView(LessonView* view, Background background) {
    if (!CanDraw(view)) return ViewStatus::NoView;
    view->drawnRows = 0;
    Surface& surface = *view->surface;
    const uint8_t* bytes = view->text.data();
    FirstRow first = FindFirstRow(*view);

    uint32_t current = DrawKey(view->lines[first.line].style);
    // The text colour is read before StyleFont is called with kStyleFontWithColour, so that the
    // caller's colour can be put back at the end.
    const Colour oldColour = surface.TextColour();
    const Colour oldBack = surface.SetBackgroundColour(gPalette.page);
    const FontHandle oldFont = StyleFont(*view, current | kStyleFontWithColour);
    if (background == Background::Erase) {
        EraseArea(surface, view->area);
        // A stripe in the margin lies outside the area that EraseArea clears. Without this the
        // stripe of an earlier drawing would stay after the reading moved on.
        const int32_t stripe = ReadStripeLeft(*view);
        if (stripe < view->area.left) {
            surface.FillRect(
                Rect{stripe, view->area.top, view->area.left, view->area.top + view->area.height},
                gPalette.page);
        }
    }

    int32_t y = first.y;
    int32_t room = first.room;
    for (uint32_t i = first.line; i <= view->capacity && view->lines[i].style != 0; ++i) {
        const ViewLine& line = view->lines[i];
        if (room < line.height) break;
        const bool read = IsReadLine(*view, line);
        if (read) {
            DrawReadBand(*view, line, y);
            // The text is drawn over the band, so its background has to be the band's colour; it
            // goes back to the page's after the line.
            surface.SetBackgroundColour(gPalette.readBack);
        }
        if (IsRuleStyle(line.style)) {
            const int32_t ruleY = y + line.height / 2;
            surface.FillRect(Rect{line.x, ruleY, line.x + line.width, ruleY + 1}, gPalette.rule);
        } else {
            // The font is changed only when the bits that choose it differ. Rule lines leave
            // `current` alone, so the comparison is with the last text line.
            if (((line.style ^ current) & kFontKeyMask) != 0) {
                StyleFont(*view, line.style | kStyleFontWithColour);
            }
            current = line.style;
            if (line.labelWidth == 0) {
                DrawRun(surface, bytes + line.start, ClampRun(*view, line.start, line.length),
                        line.x, y, line.width, line.height);
            } else {
                // The label stands left of line.x in its own column and the text starts at line.x.
                // With hideLabels the label is still skipped in the bytes, so the text does not
                // move.
                LabelSpan label = FindLabel(*view, line.start);
                if (!view->hideLabels) {
                    // Copies, because MeasureFit may change both: the label is cut to its column
                    // and drawn in the width that was measured.
                    int32_t labelRoom = line.labelWidth;
                    int32_t labelCount = static_cast<int32_t>(label.length);
                    MeasureFit(surface, bytes + line.start, labelRoom, labelCount);
                    DrawRun(surface, bytes + line.start, labelCount, line.x - line.labelWidth, y,
                            labelRoom, line.height);
                }
                DrawRun(surface, bytes + label.after, ClampRun(*view, label.after, line.length),
                        line.x, y, line.width, line.height);
            }
        }
        if (read) surface.SetBackgroundColour(gPalette.page);
        const int rows = (line.style & kStyleBlankRow) ? 2 : 1;
        y += line.height * rows;
        room -= line.height * rows;
        // Counts the blank row too, so that PageStep works in the same unit as topRow.
        view->drawnRows += rows;
    }

    // The surface is restored before the overlays, which select and restore their own fonts and
    // colours.
    surface.SelectFont(oldFont);
    surface.SetTextColour(oldColour);
    surface.SetBackgroundColour(oldBack);
    // The order decides what shows where ranges overlap: each later one redraws its bytes with its
    // own background, so the selection ends up on top.
    DrawDecorations(*view);
    if (view->sayFrom < view->sayTo) {
        DrawRange(*view, view->sayFrom, view->sayTo, gPalette.text, gPalette.sayBack);
    }
    const ViewStatus status =
        view->markStart != 0 || view->markEnd != 0 ? DrawMarks(view) : ViewStatus::Ok;
    // The active end may lie before the anchor, hence the min and max; equal ends mean that
    // nothing is selected.
    if (view->selectAnchor != view->selectActive) {
        DrawRange(*view, std::min(view->selectAnchor, view->selectActive),
                  std::max(view->selectAnchor, view->selectActive), gPalette.selectText,
                  gPalette.selectBack);
    }
    // The parallel text belongs to the main lesson view alone; other views drawn through here do
    // not get it.
    if (view == gLessonView.get()) DrawParallel(*view, background);
    return status;
}

namespace {

RangeCue MarkCue() { return gPalette.shapes ? RangeCue::Frame : RangeCue::None; }

void DrawCue(Surface& surface, const Rect& run, RangeCue cue) {
    const Colour ink = gPalette.text;
    const int32_t bottom = run.bottom;
    // Draws pieces `on` wide, one every `period`, the last cut at the run's edge. A run 10 wide
    // with 6 and 9 gets pieces from 0 to 6 and from 9 to 10.
    const auto stroke = [&](int32_t on, int32_t period, int32_t top) {
        for (int32_t x = run.left; x < run.right; x += period) {
            surface.FillRect(Rect{x, top, std::min(run.right, x + on), top + 2}, ink);
        }
    };
    switch (cue) {
        case RangeCue::None: break;
        case RangeCue::Frame: surface.FrameRect(run, ink); break;
        case RangeCue::Line:
            surface.FillRect(Rect{run.left, bottom - 2, run.right, bottom}, ink);
            break;
        case RangeCue::DoubleLine:
            surface.FillRect(Rect{run.left, bottom - 1, run.right, bottom}, ink);
            // Two lines of one pixel with two pixels between them.
            surface.FillRect(Rect{run.left, bottom - 4, run.right, bottom - 3}, ink);
            break;
        case RangeCue::DottedLine: stroke(2, 4, bottom - 2); break;
        case RangeCue::DashedLine: stroke(6, 9, bottom - 2); break;
    }
}

}  // namespace

RangeCue HighlightCue(size_t colour) {
    constexpr RangeCue kCues[] = {RangeCue::Line, RangeCue::DoubleLine, RangeCue::DottedLine,
                                  RangeCue::DashedLine};
    // Colours count from 1 as in ViewHighlight, so 3 gives the dotted line. A colour beyond this
    // table has no cue, even if the palette has an entry for it.
    if (!gPalette.shapes || colour < 1 || colour > std::size(kCues)) return RangeCue::None;
    return kCues[colour - 1];
}

void DrawMarkedRun(LessonView& view, uint32_t runOffset, int32_t count, int32_t x, int32_t y) {
    DrawRangeRun(view, runOffset, count, x, y, view.markStart, view.markEnd, gPalette.markText,
                 gPalette.markBack, MarkCue());
}

// Redraws the part of one run that lies in [from, to). The run starts at text offset runOffset and
// is already on screen at x, y. The font of the run has to be selected beforehand, since both the
// shift and the width are measured with it.
void DrawRangeRun(LessonView& view, uint32_t runOffset, int32_t count, int32_t x, int32_t y,
                  uint32_t from, uint32_t to, Colour text, Colour back, RangeCue cue) {
    if (!view.surface || !view.text) return;
    Surface& surface = *view.surface;
    const uint8_t* bytes = view.text.data();
    count = ClampRun(view, runOffset, count);
    // Signed and 64 bits wide, so that a range starting before the run gives a negative number
    // instead of wrapping.
    const int64_t p = int64_t{from} - int64_t{runOffset};
    int64_t k = count;
    int32_t dx = 0;
    uint32_t begin = runOffset;
    // The range starts inside the run. For a run at 100 of 20 bytes and a range from 105 to 112, p
    // is 5, dx is the width of the first 5 bytes, and k goes from 15 down to 7 at the next limit.
    if (p >= 0) {
        k = count - p;
        if (k < 0) return;
        dx = MeasureRun(surface, bytes + runOffset, static_cast<int32_t>(p), nullptr);
        begin = runOffset + static_cast<uint32_t>(p);
    }
    k = std::min<int64_t>(k, int64_t{to} - int64_t{begin});
    if (k <= 0) return;
    int32_t height = 0;
    const int32_t width = MeasureRun(surface, bytes + begin, static_cast<int32_t>(k), &height);
    DrawColouredRun(surface, bytes + begin, static_cast<int32_t>(k), x + dx, y, width, height, text,
                    back);
    if (cue != RangeCue::None) DrawCue(surface, Rect{x + dx, y, x + dx + width, y + height}, cue);
}

ViewStatus DrawMarks(LessonView* view) {
    if (!CanDraw(view)) return ViewStatus::NoView;
    DrawRange(*view, view->markStart, view->markEnd, gPalette.markText, gPalette.markBack,
              MarkCue());
    return ViewStatus::Ok;
}

void DrawRange(LessonView& view, uint32_t from, uint32_t to, Colour text, Colour back,
               RangeCue cue) {
    if (!CanDraw(&view)) return;
    Surface& surface = *view.surface;
    FirstRow first = FindFirstRow(view);
    uint32_t current = DrawKey(view.lines[first.line].style);
    // Chosen without kStyleFontWithColour, since DrawColouredRun sets the colours of the range
    // itself.
    const FontHandle oldFont = StyleFont(view, current);

    int32_t y = first.y;
    int32_t room = first.room;
    for (uint32_t i = first.line; i <= view.capacity && view.lines[i].style != 0; ++i) {
        const ViewLine& line = view.lines[i];
        if (room < line.height) break;
        // Lets lines through that the range merely touches at an end; DrawRangeRun then drops
        // whatever has no bytes in it.
        if (!IsRuleStyle(line.style) && to >= line.start &&
            from <= uint32_t{line.start} + line.length) {
            if (((line.style ^ current) & kFontKeyMask) != 0) {
                StyleFont(view, line.style);
                current = line.style;
            }
            if (line.labelWidth == 0) {
                DrawRangeRun(view, line.start, line.length, line.x, y, from, to, text, back, cue);
            } else {
                LabelSpan label = FindLabel(view, line.start);
                if (!view.hideLabels) {
                    DrawRangeRun(view, line.start, static_cast<int32_t>(label.length),
                                 line.x - line.labelWidth, y, from, to, text, back, cue);
                }
                DrawRangeRun(view, label.after, line.length, line.x, y, from, to, text, back, cue);
                // A range over both the label and the text spans the gap between them too.
                if (!view.hideLabels && from <= line.start && to > label.after && view.text) {
                    int32_t height = 0;
                    // Measures where the label's text really ends, which may be short of its
                    // column. With line.x 60, labelWidth 30 and a label 18 wide, the gap from 48
                    // to 60 is filled.
                    const int32_t labelEnd =
                        line.x - line.labelWidth +
                        MeasureRun(surface, view.text.data() + line.start,
                                   ClampRun(view, line.start, static_cast<int32_t>(label.length)),
                                   &height);
                    if (labelEnd < line.x)
                        surface.FillRect(Rect{labelEnd, y, line.x, y + height}, back);
                }
            }
        }
        const int rows = (line.style & kStyleBlankRow) ? 2 : 1;
        y += line.height * rows;
        room -= line.height * rows;
    }
    surface.SelectFont(oldFont);
}

// Moves by rows and redraws the whole view. The scroll bar is not touched, so the caller follows
// with UpdateScrollBar, as TapPage does.
ViewStatus ScrollBy(LessonView* view, int32_t delta) {
    if (!view) return ViewStatus::NoView;
    // Signed, so that a step above the top goes negative and is caught: topRow 2 with delta -5
    // gives 0.
    int32_t target = int32_t{view->topRow} + delta;
    if (target < 0) {
        target = 0;
    } else {
        // At the last position a further step down does nothing, while a step up still goes
        // through.
        if (target >= view->topRow && view->topRow >= view->maxTopRow)
            return ViewStatus::NothingMoved;
        if (target > view->rowCount) target = view->maxTopRow;
    }
    if (target == view->topRow) return ViewStatus::NothingMoved;
    view->topRow = static_cast<uint16_t>(target);
    return DrawView(view, Background::Erase);
}

// Only sets topRow; nothing is drawn, so the caller has to redraw. False means that no line holds
// the offset, and topRow is unchanged.
bool ScrollToOffset(LessonView* view, uint32_t offset) {
    if (!view || !view->lines) return false;
    uint32_t rows = 0;
    for (uint32_t i = 0; i <= view->capacity && view->lines[i].style != 0; ++i) {
        const ViewLine& line = view->lines[i];
        // Both ends count, so an offset on the border of two lines goes to the earlier one.
        if (line.start <= offset && offset <= uint32_t{line.start} + line.length) {
            // Near the end of the text the limit wins, and the line then stands lower than the
            // top.
            view->topRow = static_cast<uint16_t>(std::min<uint32_t>(rows, view->maxTopRow));
            return true;
        }
        rows += (line.style & kStyleBlankRow) ? 2 : 1;
    }
    return false;
}

void UpdateScrollBar(WindowHost* window) {
    // Reads the main lesson view and not a view passed in, so for any other view the bar does not
    // follow.
    if (!window || !gLessonView || !(gSettings.flags & FlagScrollBar)) return;
    ScrollBarInfo info;
    info.mask = kScrollRange | kScrollPos;
    info.min = 0;
    info.max = gLessonView->maxTopRow;
    info.pos = gLessonView->topRow;
    window->SetScrollInfo(info, true);
}

int32_t PageStep(uint32_t mode, int32_t drawnRows) {
    // Modes 2 and 4 move half a page, the others a page less one row, which stays in sight for the
    // reader. With 20 rows drawn that is 10 or 19.
    return (mode == 2 || mode == 4) ? drawnRows / 2 : drawnRows - 1;
}

uint32_t PageStepMode(uint32_t flags) { return (flags & PageStepModeMask) >> PageStepModeShift; }

uint32_t TapStepMode(uint32_t flags) { return (flags & TapStepModeMask) >> TapStepModeShift; }

bool InTextArea(const LessonView& view, int32_t x, int32_t y) {
    const int32_t g = gDeviceOptions.surroundingGutter;
    const ViewArea& a = view.area;
    return a.left - g <= x && x <= a.left + a.width + g && a.top - g <= y && y <= a.top + a.height;
}

bool TapPage(WindowHost* window, LessonView* view, int32_t x, int32_t y) {
    if (!view || !InTextArea(*view, x, y) || !(gSettings.flags & FlagTapScroll)) return false;
    const bool firstHalf = (gSettings.flags & FlagTapVertical)
                               ? y < view->area.top + view->area.height / 2
                               : x < view->area.left + view->area.width / 2;
    // With no rows drawn PageStep can give -1; the absolute value keeps the direction up to
    // firstHalf alone.
    const int32_t step = std::abs(PageStep(TapStepMode(gSettings.flags), view->drawnRows));
    ScrollBy(view, firstHalf ? -step : step);
    UpdateScrollBar(window);
    // The tap counts as used even when the view was already at its end and nothing moved.
    return true;
}
