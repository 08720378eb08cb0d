// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson view's selection, hit testing and character boxes.
#include "textview/selection.h"

#include <algorithm>
#include <string_view>

#include "textview/lesson_text.h"
#include "textview/text_window.h"
#include "textview/view_draw.h"

// Turns window points into text offsets and back, and keeps the view's selection as two offsets,
// one where it began and one where it was last extended. Positions come from one walk over the
// lines that fit on the page, which splits a line into label and text runs and measures prefixes
// of them in the line's font. Verse operations rebuild the list of numbered verses from the text
// on each call and compare half-open byte ranges with it. The selection functions only change
// offsets in the view, and scrolling only its top row, so drawing is left to the caller.
SelectionHooks gSelectionHooks;

namespace {

// The view holds its selection ends in 16 bits, so text past offset 0xFFFF is left out of
// selecting, measuring and verse mapping alike.
uint32_t TextEnd(const LessonView& view) { return std::min<uint32_t>(view.text.size, 0xFFFF); }

// Calls fn(line index, y) for each line the drawing shows, top down; stops when fn returns false.
template <typename Fn>
void ForEachShownLine(LessonView& view, Fn fn) {
    // Without text or laid-out lines fn is never called, so callers must start from a result that
    // means "nothing shown".
    if (!view.text || !view.lines || view.lineCount == 0) return;
    const FirstRow first = FindFirstRow(view);
    int32_t y = first.y;
    int32_t room = first.room;
    // A line with style 0 ends the list even when lineCount is larger.
    for (uint32_t i = first.line; i < view.lineCount && view.lines[i].style != 0; ++i) {
        const ViewLine& line = view.lines[i];
        // Only the line's own height has to fit. The blank row after it may fall off the page, and
        // the line still counts as shown.
        if (room < line.height) break;
        if (!fn(i, y)) return;
        // A line with the blank-row flag takes two rows: at height 20 the next line starts 40
        // lower.
        const int rows = (line.style & kStyleBlankRow) ? 2 : 1;
        y += line.height * rows;
        room -= line.height * rows;
    }
}

// The shown lines [first, end).
struct ShownLines {
    uint32_t first = 0;
    uint32_t end = 0;
};

// With no line shown both ends stay 0, which callers recognise by end <= first.
ShownLines LinesOnScreen(LessonView& view) {
    ShownLines shown;
    bool any = false;
    ForEachShownLine(view, [&](uint32_t i, int32_t) {
        if (!any) shown.first = i;
        any = true;
        shown.end = i + 1;
        return true;
    });
    return shown;
}

// The parts of a line: the label (labelled lines only) and the text, each a run of bytes drawn
// from x.
struct Run {
    uint32_t offset = 0;
    int32_t count = 0;
    int32_t x = 0;
};

struct LineRuns {
    Run runs[2];
    int n = 0;
};

// A rule line gives no runs, a plain line one, a labelled line two with the label first. Bytes
// between the label's end and label.after belong to neither run.
LineRuns RunsOf(LessonView& view, const ViewLine& line) {
    LineRuns out;
    if (IsRuleStyle(line.style)) return out;
    const uint32_t end = TextEnd(view);
    auto clamp = [&](uint32_t offset, int32_t count) {
        // Tested first because end - offset is unsigned and would wrap. With end 1000, a run of 10
        // at 995 is cut to 5, and one at 1000 to 0.
        if (offset >= end) return 0;
        return static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), end - offset));
    };
    if (line.labelWidth == 0) {
        out.runs[out.n++] = {line.start, clamp(line.start, line.length), line.x};
        return out;
    }
    const LabelSpan label = FindLabel(view, line.start);
    int32_t room = line.labelWidth;
    int32_t count = static_cast<int32_t>(label.length);
    MeasureFit(*view.surface, view.text.data() + line.start, room, count);
    // The label column ends where the text begins, so the label is placed labelWidth to the left
    // of line.x.
    out.runs[out.n++] = {line.start, clamp(line.start, count), line.x - line.labelWidth};
    out.runs[out.n++] = {label.after, clamp(label.after, line.length), line.x};
    return out;
}

// Measures in the line's font; the font selected before is selected again afterwards.
class LineFont {
public:
    // StyleFont selects the line's font and hands back the one it replaced, which the destructor
    // puts back. The object therefore has to outlive the measurements made for the line.
    LineFont(LessonView& view, const ViewLine& line)
        : surface_(*view.surface), old_(StyleFont(view, line.style)) {}
    ~LineFont() { surface_.SelectFont(old_); }
    LineFont(const LineFont&) = delete;
    LineFont& operator=(const LineFont&) = delete;

private:
    Surface& surface_;
    FontHandle old_;
};

// Measures in whatever font the surface has selected, so a LineFont for the line must be alive in
// the caller.
int32_t Width(LessonView& view, uint32_t offset, int32_t count) {
    return MeasureRun(*view.surface, view.text.data() + offset, count, nullptr);
}

// The boundary in `run` nearest to x.
uint32_t NearestInRun(LessonView& view, const Run& run, int32_t x) {
    if (run.count <= 0 || x <= run.x) return run.offset;
    int32_t lo = 0;
    int32_t hi = run.count;
    // The widths of prefixes grow with their length: the last prefix ending at or before x.
    while (lo < hi) {
        // Rounded up so that the search ends: with lo 3 and hi 4, rounding down would give mid 3
        // and set lo to 3 forever.
        const int32_t mid = (lo + hi + 1) / 2;
        if (run.x + Width(view, run.offset, mid) <= x) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    if (lo < run.count) {
        const int32_t before = Width(view, run.offset, lo);
        const int32_t after = Width(view, run.offset, lo + 1);
        // Past the middle of the character the boundary after it is nearer. With prefixes 20 and
        // 30 wide, 26 moves on to the next boundary and 25 stays.
        if (x - run.x > (before + after) / 2) ++lo;
    }
    return run.offset + static_cast<uint32_t>(lo);
}

// The numbered verse runs of the text, in order (a verse whose runs the map splits stays one).
std::vector<VerseSpan> NumberedVerses(const LessonView& view) {
    std::vector<VerseSpan> verses;
    if (!view.text) return verses;
    const LessonVerses map =
        MapLessonVerses(std::span<const uint8_t>(view.text.data(), TextEnd(view)));
    for (const VerseSpan& s : map.spans) {
        // Verse 0 marks a heading. Skipping it here leaves the last kept verse in place, so a
        // verse that resumes after a heading is still joined, and its span then covers the heading
        // too.
        if (!s.ref.valid() || s.ref.verse == 0) continue;
        if (!verses.empty() && verses.back().ref == s.ref) {
            verses.back().end = s.end;
        } else {
            verses.push_back(s);
        }
    }
    return verses;
}

// The index in `verses` of the verse holding offset, or -1.
int VerseIndexAt(const std::vector<VerseSpan>& verses, uint32_t offset) {
    for (size_t i = 0; i < verses.size(); ++i) {
        if (verses[i].begin <= offset && offset < verses[i].end) return static_cast<int>(i);
    }
    return -1;
}

// Takes the verse list from the caller, so StepVerseSelection maps the text only once. One pass
// returns the first whole verse at once and remembers the first that merely begins on the page, in
// case no whole one turns up.
bool FirstVerseOnScreenOf(LessonView& view, const std::vector<VerseSpan>& verses,
                          VerseSpan* verse) {
    const ShownLines shown = LinesOnScreen(view);
    if (shown.end <= shown.first || verses.empty()) return false;
    const ViewLine* lines = view.lines.get();
    // Text offsets: the line before the page starts before `before`, the first line after it
    // at `after`.
    const uint32_t before = shown.first > 0 ? lines[shown.first - 1].start : 0;
    const uint32_t top = lines[shown.first].start;
    const uint32_t after = shown.end < view.lineCount ? lines[shown.end].start : TextEnd(view);
    const VerseSpan* begins = nullptr;
    for (const VerseSpan& v : verses) {
        if (v.begin >= after) break;
        if (v.end <= top) continue;
        // A verse counts as starting here when it begins after the start of the line before the
        // page. With that line at 100 and the page at 140, a verse from 138 passes and one from
        // 100 does not. The first line needs its own test, since a verse at offset 0 would fail 0
        // < 0.
        const bool startsShown = shown.first == 0 || before < v.begin;
        const bool endsShown = shown.end >= view.lineCount || after >= v.end;
        if (startsShown && endsShown) {
            *verse = v;
            return true;
        }
        if (!begins && startsShown) begins = &v;
    }
    if (begins) {
        *verse = *begins;
        return true;
    }
    // No verse begins on the page, so the one that runs across its top line is taken, if there is
    // one.
    const int at = VerseIndexAt(verses, top);
    if (at < 0) return false;
    *verse = verses[static_cast<size_t>(at)];
    return true;
}

}  // namespace

TextRange SelectionOf(const LessonView& view) {
    return {std::min(view.selectAnchor, view.selectActive),
            std::max(view.selectAnchor, view.selectActive)};
}

// Equal ends mean no selection wherever they lie, not just at 0.
bool HasSelection(const LessonView& view) { return view.selectAnchor != view.selectActive; }

void ClearSelection(LessonView& view) { view.selectAnchor = view.selectActive = 0; }

// The ends are cut before they are narrowed to 16 bits; otherwise 65540 would wrap round to 4.
// Without a text both become 0, which clears the selection.
void SetSelection(LessonView& view, uint32_t anchor, uint32_t active) {
    const uint32_t end = view.text ? TextEnd(view) : 0;
    view.selectAnchor = static_cast<uint16_t>(std::min(anchor, end));
    view.selectActive = static_cast<uint16_t>(std::min(active, end));
}

// The verses come in text order, so the first overlap sets range->first and each later one moves
// range->last. When it returns false, range is left untouched.
bool SelectedVerses(const LessonView& view, VerseRange* range) {
    if (!HasSelection(view)) return false;
    const TextRange sel = SelectionOf(view);
    bool any = false;
    for (const VerseSpan& v : NumberedVerses(view)) {
        // Touching ends do not overlap: a selection [10, 20) leaves out a verse ending at 10 and
        // one beginning at 20.
        if (v.end <= sel.start || v.begin >= sel.end) continue;
        if (!any) range->first = v.ref;
        range->last = v.ref;
        any = true;
    }
    return any;
}

bool FirstVerseOnScreen(LessonView& view, VerseSpan* verse) {
    return FirstVerseOnScreenOf(view, NumberedVerses(view), verse);
}

bool SelectVerseAt(LessonView& view, uint32_t offset) {
    const std::vector<VerseSpan> verses = NumberedVerses(view);
    const int at = VerseIndexAt(verses, offset);
    if (at < 0) return false;
    SetSelection(view, verses[static_cast<size_t>(at)].begin, verses[static_cast<size_t>(at)].end);
    return true;
}

// Only the sign of step counts. The verses the selection overlaps give an index range whose last
// index moves by one, and the new selection runs from the first verse's begin to the last one's
// end.
bool StepVerseSelection(LessonView& view, int step) {
    const std::vector<VerseSpan> verses = NumberedVerses(view);
    if (verses.empty()) return false;
    if (!HasSelection(view)) {
        if (step < 0) return false;
        VerseSpan first;
        if (!FirstVerseOnScreenOf(view, verses, &first)) return false;
        SetSelection(view, first.begin, first.end);
        return true;
    }
    const TextRange sel = SelectionOf(view);
    int firstIndex = -1;
    int lastIndex = -1;
    for (size_t i = 0; i < verses.size(); ++i) {
        if (verses[i].end <= sel.start || verses[i].begin >= sel.end) continue;
        if (firstIndex < 0) firstIndex = static_cast<int>(i);
        lastIndex = static_cast<int>(i);
    }
    if (firstIndex < 0) {
        // Only a heading is selected: the verse after it starts the selection.
        const auto next = std::find_if(verses.begin(), verses.end(),
                                       [&](const VerseSpan& v) { return v.begin >= sel.end; });
        // A heading has no verse to take back or, at the end of the text, none to go on to, so the
        // selection is dropped and reported as a change.
        if (step < 0 || next == verses.end()) {
            ClearSelection(view);
            return true;
        }
        SetSelection(view, next->begin, next->end);
        return true;
    }
    const int last = lastIndex + (step > 0 ? 1 : -1);
    // With only verse index 2 selected, a step back gives last 1, below firstIndex 2: nothing is
    // left to select.
    if (last < firstIndex) {
        ClearSelection(view);
        return true;
    }
    // There is no verse after the last one, and the selection stays exactly as it was, even if it
    // covers only part of a verse.
    if (last >= static_cast<int>(verses.size())) return false;
    const uint32_t begin = verses[static_cast<size_t>(firstIndex)].begin;
    const uint32_t end = verses[static_cast<size_t>(last)].end;
    const bool changed = begin != sel.start || end != sel.end;
    // The anchor goes to the beginning whichever way the selection ran before, so
    // ScrollSelectionIntoView then follows its last verse.
    SetSelection(view, begin, end);
    return changed;
}

bool ScrollSelectionIntoView(LessonView& view) {
    if (!HasSelection(view) || !view.lines || view.lineCount == 0) return false;
    // Taken before the out-of-range top row is corrected below, so that correction counts as a
    // move as well.
    const uint16_t before = view.topRow;
    // The last character of an end extended forward, the first of one extended back.
    const uint32_t end =
        view.selectActive > view.selectAnchor ? view.selectActive - 1u : view.selectActive;
    const uint16_t row = RowOfOffset(view, static_cast<uint16_t>(end));
    if (view.topRow > view.rowCount) view.topRow = view.maxTopRow;
    if (row < view.topRow) {
        view.topRow = row;
    } else {
        // Rows differ in height: step down until the row fits.
        while (view.topRow < view.maxTopRow && row >= view.topRow + FittingRows(view)) {
            ++view.topRow;
        }
    }
    return view.topRow != before;
}

// Each line passed leaves its end in found, so a point below the page ends up with the last shown
// line's end. The walk stops at the line whose height, blank row included, holds y.
int32_t OffsetAtPoint(LessonView& view, int32_t x, int32_t y) {
    if (!view.surface) return -1;
    int32_t found = -1;
    bool firstLine = true;
    ForEachShownLine(view, [&](uint32_t i, int32_t top) {
        const ViewLine& line = view.lines[i];
        const int rows = (line.style & kStyleBlankRow) ? 2 : 1;
        // Only the first line can have the point above it; for later lines y has already been
        // found to lie at or below their top.
        const bool above = firstLine && y < top;
        firstLine = false;
        const LineRuns parts = RunsOf(view, line);
        const uint32_t lineEnd = parts.n > 0
                                     ? parts.runs[parts.n - 1].offset +
                                           static_cast<uint32_t>(parts.runs[parts.n - 1].count)
                                     : line.start;
        if (above) {
            found = line.start;
            return false;
        }
        found = static_cast<int32_t>(lineEnd);  // below every line so far: the end of this one
        if (y >= top + line.height * rows) return true;
        // A rule line has no characters to measure, so its start stands for the whole line.
        if (parts.n == 0) {
            found = line.start;
            return false;
        }
        const LineFont font(view, line);
        const Run* run = &parts.runs[0];
        // Left of the text (and of a label), or in the label column.
        if (parts.n == 2 && x >= parts.runs[1].x) run = &parts.runs[1];
        // In the gap between the drawn label and the text column, the point goes to the label's
        // end rather than to the text.
        if (parts.n == 2 && x < parts.runs[1].x &&
            x >= parts.runs[0].x + Width(view, parts.runs[0].offset, parts.runs[0].count)) {
            found = static_cast<int32_t>(parts.runs[0].offset +
                                         static_cast<uint32_t>(parts.runs[0].count));
            return false;
        }
        found = static_cast<int32_t>(NearestInRun(view, *run, x));
        return false;
    });
    return found;
}

// Offsets that fall in no run, such as those between a label and its text, match nothing, and the
// walk goes on until a later line starts past them or the page ends.
bool CharacterBox(LessonView& view, uint32_t offset, Rect* box) {
    if (!view.surface) return false;
    bool shown = false;
    ForEachShownLine(view, [&](uint32_t i, int32_t top) {
        const ViewLine& line = view.lines[i];
        if (offset < line.start) return false;  // passed it: lines are in text order
        const LineRuns parts = RunsOf(view, line);
        for (int k = 0; k < parts.n; ++k) {
            const Run& run = parts.runs[k];
            if (offset < run.offset || offset >= run.offset + static_cast<uint32_t>(run.count)) {
                continue;
            }
            const LineFont font(view, line);
            const auto before = static_cast<int32_t>(offset - run.offset);
            // Both edges are prefix widths from the run's start, so neighbouring boxes meet
            // exactly. If 3 characters measure 20 and 4 measure 27, the fourth one's box spans 20
            // to 27 from run.x.
            const int32_t left = run.x + Width(view, run.offset, before);
            const int32_t right = run.x + Width(view, run.offset, before + 1);
            *box = Rect{left, top, right, top + line.height};
            shown = true;
            return false;
        }
        return true;
    });
    return shown;
}
