// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Two texts side by side, aligned verse by verse.
#include "textview/parallel.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "calendar/current_day.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "resources/texts.h"
#include "settings/settings_model.h"
#include "textview/lesson_text.h"
#include "textview/selection.h"
#include "textview/view_draw.h"

namespace {

int RowsOf(const ViewLine& line) { return (line.style & kStyleBlankRow) ? 2 : 1; }

bool SameFont(const FontChoice& a, const FontChoice& b) {
    return a.fontSize == b.fontSize &&
           std::equal(std::begin(a.fontName), std::end(a.fontName), std::begin(b.fontName));
}

// The lesson of the day in text `index`; the settings' text is shown again afterwards.
LessonText LoadLessonOfText(int index, LessonId id) {
    LessonText text;
    if (!ShowTextTables(index)) return text;
    if (EditionCarriesCycle(IsLeapCycle())) text = LoadLesson(id);
    ShowTextTables(gSettings.text);
    return text;
}

// Where each shared verse (or heading) begins in both texts, in text order: pairs of text
// offsets of their first paragraph's style byte.
struct SyncPoint {
    uint32_t main = 0;
    uint32_t other = 0;
};

std::vector<SyncPoint> SharedVerses(const LessonView& main, const LessonView& other) {
    const LessonVerses a = MapLessonVerses(main.text.span());
    const LessonVerses b = MapLessonVerses(other.text.span());
    std::vector<SyncPoint> points;
    size_t next = 0;
    for (const VerseSpan& span : a.spans) {
        if (!span.ref.valid()) continue;
        size_t k = next;
        while (k < b.spans.size() && b.spans[k].ref != span.ref) ++k;
        if (k == b.spans.size()) continue;  // a verse the other text lacks: part of the one before
        points.push_back({span.begin, b.spans[k].begin});
        next = k + 1;
    }
    return points;
}

// A view's lines with each blank row made a line of its own: a top row on a blank row would
// otherwise start the drawing a row lower in one column than in the other. The blank row stands
// for the terminator of its paragraph.
std::vector<ViewLine> RowsAsLines(const LessonView& view) {
    std::vector<ViewLine> out;
    out.reserve(size_t{view.lineCount} + 64);
    for (uint32_t i = 0; i < view.lineCount; ++i) {
        ViewLine line = view.lines[i];
        const bool blank = (line.style & kStyleBlankRow) != 0;
        line.style = static_cast<uint8_t>(line.style & ~kStyleBlankRow);
        if (line.style == 0) line.style = kStyleAlignMask;
        out.push_back(line);
        if (!blank) continue;
        // The next paragraph's text starts after its style and measure bytes.
        const uint32_t next = i + 1 < view.lineCount ? view.lines[i + 1].start : view.text.size;
        ViewLine pad{};
        pad.start = static_cast<uint16_t>(
            std::min<uint32_t>(std::max<uint32_t>(line.start, next >= 3 ? next - 3 : 0), 0xFFFF));
        pad.x = line.x;
        pad.height = line.height;
        pad.style = 1;
        out.push_back(pad);
    }
    return out;
}

// The index of the first line starting at or after text offset `begin`, from line `from` on.
uint32_t FirstLineFrom(const std::vector<ViewLine>& lines, uint32_t from, uint32_t begin) {
    uint32_t i = from;
    while (i < lines.size() && lines[i].start < begin) ++i;
    return i;
}

// One column's lines, one a row, as they are being rebuilt with the rows that align it.
struct PaddedColumn {
    const LessonView& view;
    std::vector<ViewLine> rows;  // the view's lines, one a row
    std::vector<ViewLine> lines;
};

void AddPad(PaddedColumn& column, uint32_t start, int32_t height) {
    ViewLine pad{};
    pad.start = static_cast<uint16_t>(std::min<uint32_t>(start, 0xFFFF));
    pad.x = static_cast<uint16_t>(std::clamp<int32_t>(column.view.area.left, 0, 0xFFFF));
    pad.height = static_cast<uint16_t>(std::clamp<int32_t>(height, 0, 0xFFFF));
    pad.style = 1;  // an empty line of body text
    column.lines.push_back(pad);
}

// Copies rows [from, to) of each column and pads the shorter segment with the other's row
// heights; when the rows so far differ in height, one more row on both makes up the difference.
// padAt: the text offset the pad rows stand for (the end of the segment).
void AlignSegment(PaddedColumn& a, uint32_t aFrom, uint32_t aTo, uint32_t aPadAt, PaddedColumn& b,
                  uint32_t bFrom, uint32_t bTo, uint32_t bPadAt) {
    const uint32_t na = aTo - aFrom;
    const uint32_t nb = bTo - bFrom;
    int64_t sumA = 0;
    int64_t sumB = 0;
    for (uint32_t r = 0; r < std::max(na, nb); ++r) {
        const ViewLine* rowA = r < na ? &a.rows[aFrom + r] : nullptr;
        const ViewLine* rowB = r < nb ? &b.rows[bFrom + r] : nullptr;
        if (rowA) {
            a.lines.push_back(*rowA);
        } else {
            AddPad(a, aPadAt, rowB->height);
        }
        if (rowB) {
            b.lines.push_back(*rowB);
        } else {
            AddPad(b, bPadAt, rowA->height);
        }
        sumA += a.lines.back().height;
        sumB += b.lines.back().height;
    }
    if (sumA != sumB) {
        AddPad(a, aPadAt, static_cast<int32_t>(std::max<int64_t>(sumB - sumA, 0)));
        AddPad(b, bPadAt, static_cast<int32_t>(std::max<int64_t>(sumA - sumB, 0)));
    }
}

// Puts the rebuilt lines into the view's table; false (the view unchanged) without memory or
// when they are more than a table holds.
bool TakeLines(LessonView& view, const std::vector<ViewLine>& lines) {
    if (lines.size() >= 0xFFFF) return false;
    std::unique_ptr<ViewLine[]> table(new (std::nothrow) ViewLine[lines.size() + 1]());
    if (!table) return false;
    std::copy(lines.begin(), lines.end(), table.get());
    view.lines = std::move(table);
    view.capacity = static_cast<uint16_t>(lines.size());
    view.lineCount = static_cast<uint16_t>(lines.size());
    view.rowCount = static_cast<uint16_t>(lines.size());
    ComputeMaxTopRow(view);
    return true;
}

// The offset pad rows at the end of a segment stand for: the byte before the next segment's
// first paragraph (the terminator of the segment's last), or the text's last byte.
uint32_t PadOffset(const LessonView& view, uint32_t nextBegin) {
    if (nextBegin > 0 && nextBegin != std::numeric_limits<uint32_t>::max()) return nextBegin - 1;
    return view.text.size > 0 ? view.text.size - 1 : 0;
}

bool PadBoth(LessonView& main, LessonView& other) {
    const std::vector<SyncPoint> points = SharedVerses(main, other);
    PaddedColumn a{main, RowsAsLines(main), {}};
    PaddedColumn b{other, RowsAsLines(other), {}};
    a.lines.reserve(a.rows.size() + 64);
    b.lines.reserve(b.rows.size() + 64);
    uint32_t aLine = 0;
    uint32_t bLine = 0;
    constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
    for (size_t k = 0; k <= points.size(); ++k) {
        const bool last = k == points.size();
        const auto aEnd = static_cast<uint32_t>(a.rows.size());
        const auto bEnd = static_cast<uint32_t>(b.rows.size());
        const uint32_t aNext = last ? aEnd : FirstLineFrom(a.rows, aLine, points[k].main);
        const uint32_t bNext = last ? bEnd : FirstLineFrom(b.rows, bLine, points[k].other);
        AlignSegment(a, aLine, aNext, PadOffset(main, last ? kNone : points[k].main), b, bLine,
                     bNext, PadOffset(other, last ? kNone : points[k].other));
        aLine = aNext;
        bLine = bNext;
    }
    if (a.lines.size() >= 0xFFFF || b.lines.size() >= 0xFFFF) return false;
    return TakeLines(main, a.lines) && TakeLines(other, b.lines);
}

}  // namespace

int ParallelTextWanted() {
    const int index = gSettings.parallelText;
    if (index < 0 || index == gSettings.text) return -1;
    if (static_cast<size_t>(index) >= InstalledTexts().size()) return -1;
    return index;
}

bool PlaceParallelColumns(int32_t width, int32_t em, int32_t columnEm, ColumnPair* pair) {
    if (!pair) return false;
    pair->main = {0, width};
    pair->other = {};
    if (em <= 0 || width <= 0) return false;
    const int32_t half = width / 2;
    ColumnPair placed;
    if (columnEm > 0) {
        placed.main = PlaceReadingColumn(half, em, columnEm);
        placed.other = PlaceReadingColumn(width - half, em, columnEm);
        placed.other.offset += half;
    } else {
        // Without a measure the halves would touch: an em between them.
        const int32_t gapLeft = em / 2;
        const int32_t gapRight = em - gapLeft;
        placed.main = {0, half - gapLeft};
        placed.other = {half + gapRight, width - half - gapRight};
    }
    const int64_t least = int64_t{kParallelColumnEm} * em;
    if (placed.main.width < least || placed.other.width < least) return false;
    *pair = placed;
    return true;
}

bool FitParallelColumns(LessonView& view, int32_t em) {
    if (&view != gLessonView.get() || ParallelTextWanted() < 0) {
        view.parallelShown = ParallelShown::Off;
        return false;
    }
    ColumnPair pair;
    if (!PlaceParallelColumns(gTextWindow.fullWidth, em, gSettings.readingColumn, &pair)) {
        view.parallelShown = ParallelShown::TooNarrow;
        return false;
    }
    if (!view.parallel) view.parallel = CreateView(view.surface, nullptr, view.font, 0);
    if (!view.parallel) {
        view.parallelShown = ParallelShown::Unavailable;
        return false;
    }
    view.area.left = gTextWindow.fullLeft + pair.main.offset;
    view.area.width = pair.main.width;
    LessonView& other = *view.parallel;
    other.area = {gTextWindow.fullLeft + pair.other.offset, view.area.top, pair.other.width,
                  view.area.height};
    view.parallelShown = ParallelShown::Shown;
    return true;
}

void AlignParallel(LessonView& view) {
    if (view.parallelShown != ParallelShown::Shown &&
        view.parallelShown != ParallelShown::Unavailable)
        return;
    const int want = ParallelTextWanted();
    if (want < 0 || !view.parallel || !view.surface || !view.text || !view.lines) {
        view.parallelShown = want < 0 ? ParallelShown::Off : ParallelShown::Unavailable;
        return;
    }
    LessonView& other = *view.parallel;
    // The main view's fonts: those it laid out with, on its surface.
    if (other.surface != view.surface || !SameFont(other.font, view.font)) {
        ApplyFont(&other, nullptr);
        other.surface = view.surface;
        other.font = view.font;
    }
    other.hideLabels = true;
    other.area.top = view.area.top;
    other.area.height = view.area.height;
    ViewStatus status = ViewStatus::Ok;
    if (!other.text || view.parallelText != want || view.parallelLesson != gCurrentDay.lessonId) {
        LessonText text = LoadLessonOfText(want, gCurrentDay.lessonId);
        view.parallelText = -1;
        if (!text) {
            other.text = LessonText{};
            view.parallelShown = ParallelShown::Unavailable;
            return;
        }
        status = LayoutText(&other, &text, OldText::Release);
        if (status == ViewStatus::Ok) {
            view.parallelText = want;
            view.parallelLesson = gCurrentDay.lessonId;
        }
    } else {
        status = LayoutText(&other, &other.text, OldText::Keep);
    }
    if (status != ViewStatus::Ok || !PadBoth(view, other)) {
        view.parallelShown = ParallelShown::Unavailable;
        return;
    }
    view.parallelShown = ParallelShown::Shown;
}

LessonView* ShownParallel(const LessonView& view) {
    if (view.parallelShown != ParallelShown::Shown || !view.parallel) return nullptr;
    LessonView* other = view.parallel.get();
    return other->text && other->lines ? other : nullptr;
}

void MirrorSelection(const LessonView& view) {
    LessonView* other = ShownParallel(view);
    if (!other) return;
    other->selectAnchor = other->selectActive = 0;
    VerseRange range;
    if (!HasSelection(view) || !SelectedVerses(view, &range)) return;
    const LessonVerses verses = MapLessonVerses(other->text.span());
    uint32_t from = std::numeric_limits<uint32_t>::max();
    uint32_t to = 0;
    for (const VerseSpan& span : verses.spans) {
        if (!span.ref.valid() || span.ref.verse == 0) continue;
        if (span.ref < range.first || range.last < span.ref) continue;
        from = std::min(from, span.begin);
        to = std::max(to, span.end);
    }
    if (from < to) SetSelection(*other, from, to);
}

void DrawParallel(LessonView& view, Background background) {
    LessonView* other = ShownParallel(view);
    if (!other || !view.surface) return;
    other->surface = view.surface;
    other->topRow = view.topRow;
    MirrorSelection(view);
    // Notes and highlights belong to the main text's verses, as do the marks.
    auto* const decorator = gViewDecorator;
    gViewDecorator = nullptr;
    DrawView(other, background);
    gViewDecorator = decorator;
}

int32_t RowStartingAt(const LessonView& view, uint32_t begin) {
    int32_t row = 0;
    for (uint32_t i = 0; i < view.lineCount; ++i) {
        if (view.lines[i].start >= begin) return row;
        row += RowsOf(view.lines[i]);
    }
    return view.rowCount;
}
