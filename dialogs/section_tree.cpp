// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The section tree: layout with word wrap, drawing, hit tests, opening and closing branches,
// revealing a lesson, scrolling, and keeping the open nodes across a new layout.
#include "dialogs/section_tree.h"

#include <algorithm>
#include <new>

#include "content/section_index.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"
#include "textview/lesson_text.h"
#include "textview/view_draw.h"

namespace {

// One section record inside the buffer, read with the index's own bounded reader; a record cut
// off by the end of the buffer counts as the end record.
struct RecordView {
    uint16_t value = 0;
    uint8_t style = 0;
    uint8_t level = 0;
    uint32_t label = 0;        // offset of the first label byte
    uint32_t labelLength = 0;  // bytes before its 0
    uint32_t next = 0;         // offset of the following record
};

// Fills out only when a record was read: a missing buffer, a failed read or style 0 returns false
// and leaves out untouched. LayoutTree takes false as the end of the list. The next offset comes
// from the index reader, which advances it past the label.
bool ReadRecord(const LessonText& records, uint32_t at, RecordView* out) {
    if (!records) return false;
    size_t offset = at;
    IndexRecord record;
    if (!ReadIndexRecord(records.span(), &offset, &record) || record.style == 0) return false;
    out->value = record.value;
    out->style = record.style;
    out->level = record.level;
    out->label = at + 4;
    out->labelLength = static_cast<uint32_t>(record.label.size());
    out->next = static_cast<uint32_t>(offset);
    return true;
}

bool Shown(const TreeLine& line) { return (line.flags & kNodeShown) != 0; }

bool HasLines(const SectionTree* tree) {
    return tree && tree->records && tree->lines && tree->lineCount > 0;
}

// Index of the first line of the topLine-th shown line: hidden lines after the passed ones are
// left for the walks to skip.
uint32_t PassToTopLine(const SectionTree& tree) {
    // The top line counts shown lines, not table entries. With shown, hidden, shown, hidden, shown
    // and topLine 2, the walk stops at entry 3, which is hidden, and the caller's loop moves on to
    // entry 4.
    uint32_t i = 0;
    uint32_t passed = 0;
    while (tree.lines[i].flags != 0 && passed < tree.topLine) {
        if (Shown(tree.lines[i])) ++passed;
        ++i;
    }
    return i;
}

// A node has no stored line count; its extent is the run of neighbouring lines with the same node
// value. Reading entry i + 1 is in bounds because the zeroed end entry follows the last line.
uint32_t NodeLastLine(const SectionTree& tree, uint32_t i) {
    while (tree.lines[i + 1].flags != 0 && tree.lines[i + 1].node == tree.lines[i].node) ++i;
    return i;
}

// Changes the shown bit and shownLines together. The early return matters: setting a bit that is
// already set would otherwise count the line twice and spoil the scroll range.
void SetShown(SectionTree& tree, TreeLine& line, bool shown) {
    if (shown == Shown(line)) return;
    if (shown) {
        line.flags |= kNodeShown;
        ++tree.shownLines;
    } else {
        line.flags &= static_cast<uint8_t>(~kNodeShown);
        --tree.shownLines;
    }
}

}  // namespace

// Turns the rectangle's right and bottom edges into a width and height. If n is out of range or
// the table can't be allocated, the tree is still returned with capacity 0, and LayoutTree makes
// the table later.
std::unique_ptr<SectionTree> CreateTree(Surface* surface, const Rect& rect,
                                        const FontChoice& choice, int32_t n) {
    if (!surface) return nullptr;
    auto tree = std::make_unique<SectionTree>();
    tree->surface = surface;
    tree->font = choice;
    tree->area = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    if (n > 0 && n < 0xFFFF) {
        tree->lines.reset(new (std::nothrow) TreeLine[n + 1]());
        if (tree->lines) tree->capacity = static_cast<uint16_t>(n);
    }
    tree->marks = {TreeMarkBitmap(kBitmapTreeClosed), TreeMarkBitmap(kBitmapTreeOpen),
                   TreeMarkBitmap(kBitmapTreeLesson)};
    return tree;
}

// Works in 32 bits so that the sum can't wrap in the 16-bit capacity. Growing from 0 in steps of
// 128, the last size reached is 65408; the next, 65536, is refused. On failure the old table stays
// in place.
int GrowTreeLines(SectionTree* tree, uint32_t i) {
    if (!tree) return kTreeNoTree;
    const uint32_t newCapacity = uint32_t{tree->capacity} + kTreeLineStep;
    std::unique_ptr<TreeLine[]> grown;
    if (newCapacity < 0xFFFF) grown.reset(new (std::nothrow) TreeLine[newCapacity + 1]());
    if (!grown) {
        if (tree->lines && i <= tree->capacity) tree->lines[i] = TreeLine{};
        return kTreeNoMemory;
    }
    // Copies capacity + 1 entries, the extra one being the slot for the end entry. The entries
    // beyond it are already zero from the allocation.
    if (tree->lines) std::copy_n(tree->lines.get(), tree->capacity + 1, grown.get());
    tree->lines = std::move(grown);
    tree->capacity = static_cast<uint16_t>(newCapacity);
    return kTreeOk;
}

// Breaks each record's label into lines greedily: measure what fits, step back to a space if a
// word was cut, store the line, go on after it. Neither topLine nor the highlight is changed here.
// Line indices taken before the call no longer hold.
int LayoutTree(SectionTree* tree, LessonText* records) {
    if (!tree) return kTreeNoTree;
    tree->shownLines = 0;
    tree->maxTopLine = 0;
    if (!records || !*records) return kTreeNoRecords;
    RecordView first;
    // Lines store their text offset in 16 bits, hence the size limit. A refusal empties the table
    // but leaves the tree's earlier records where they are.
    if (records->size > 0xFFFF || !ReadRecord(*records, 0, &first) || first.labelLength == 0 ||
        records->data()[first.label] == 0) {
        tree->lineCount = 0;
        if (tree->lines) tree->lines[0] = TreeLine{};
        return kTreeRefused;
    }
    if (!tree->lines || tree->capacity == 0) {
        tree->capacity = 0;
        tree->lines.reset();
        if (GrowTreeLines(tree, 0) != kTreeOk) return kTreeNoMemory;
    }

    Surface& surface = *tree->surface;
    // Style 1 is selected first and t starts at 1 to match, so a font is selected again only when
    // a record's font bits differ from the last one used. The font that was selected before is put
    // back at the end.
    const FontHandle kept = StyleFont(surface, tree->fontCache, tree->font, 1);
    int32_t h = surface.GetFontMetrics().charHeight;
    uint8_t t = 1;
    const uint8_t* bytes = records->data();
    uint32_t i = 0;
    int status = kTreeOk;

    RecordView r;
    for (uint32_t at = 0; status == kTreeOk && ReadRecord(*records, at, &r); at = r.next) {
        // Level 3 gives 39 pixels. An indentation as wide as the area would leave no room for
        // text, so such a record starts at the left edge instead.
        int32_t indent = kTreeIndentStep * r.level;
        if (indent >= tree->area.width) indent = 0;
        if (((r.style ^ t) & kFontKeyMask) != 0) {
            StyleFont(surface, tree->fontCache, tree->font, r.style);
            h = surface.GetFontMetrics().charHeight;
            t = r.style;
        }
        const uint32_t labelEnd = r.label + r.labelLength;
        uint32_t cursor = r.label;
        for (;;) {
            while (cursor < labelEnd && bytes[cursor] == ' ') ++cursor;
            // Leading spaces have been skipped, so a label made only of spaces produces no line,
            // and its record then has no node in the table.
            if (cursor >= labelEnd) break;
            // Entry number capacity is kept for the end entry, so the table grows before a line
            // would take that place.
            if (i >= tree->capacity && GrowTreeLines(tree, i) != kTreeOk) {
                status = kTreeNoMemory;
                break;
            }
            int32_t room = tree->area.width - indent;
            int32_t count = static_cast<int32_t>(labelEnd - cursor);
            int32_t w = room;
            // MeasureFit takes the room and the number of characters left, and changes both to the
            // width and count that fit. That is why w is set to room again before the second call.
            MeasureFit(surface, bytes + cursor, w, count);
            const uint32_t after = cursor + static_cast<uint32_t>(count);
            // The cut fell inside a word, so go back to the last space. If 9 characters of "Lesson
            // twelve" fit, the space at 6 makes the line "Lesson"; the next round skips that space
            // and starts at "twelve". A word with no space before it is split where the room ends.
            if (after < labelEnd && bytes[after] != ' ') {
                for (int32_t j = count - 1; j >= 1; --j) {
                    if (bytes[cursor + j] == ' ') {
                        count = j;
                        w = room;
                        MeasureFit(surface, bytes + cursor, w, count);
                        break;
                    }
                }
            }
            if (count <= 0) {
                // Not one character fits: take one anyway, so the layout always moves on.
                count = 1;
                w = INT16_MAX;
                MeasureFit(surface, bytes + cursor, w, count);
                // The call may have changed count, and a count of 0 would leave the cursor in
                // place and loop for ever.
                count = 1;
            }
            TreeLine& line = tree->lines[i];
            line.start = static_cast<uint16_t>(cursor);
            line.length = static_cast<uint16_t>(count);
            line.x = static_cast<uint16_t>(tree->area.left + indent);
            line.width = static_cast<uint16_t>(std::clamp(w, 0, 0xFFFF));
            line.height = static_cast<uint16_t>(std::clamp(h, 0, 0xFFFF));
            line.node = r.value;
            // ReadRecord stops at style 0, so a line written here has non-zero flags and can't be
            // taken for the end entry.
            line.flags = r.style;
            if (r.style & kNodeShown) ++tree->shownLines;
            ++i;
            cursor += static_cast<uint32_t>(count);
        }
    }

    if (status == kTreeOk) {
        tree->lines[i] = TreeLine{};
        tree->lineCount = static_cast<uint16_t>(i);
        // Lines hold offsets, not pointers, so they stay valid when the buffer changes owner. In a
        // new layout of the tree's own records there is nothing to move.
        if (records != &tree->records) tree->records = std::move(*records);
        ComputeTreeMaxTop(tree);
    } else {
        // A partial layout is thrown away: lineCount 0 makes HasLines false, so drawing and hit
        // tests do nothing.
        tree->lineCount = 0;
        tree->shownLines = 0;
        tree->lines[0] = TreeLine{};
    }
    surface.SelectFont(kept);
    return status;
}

// The new layout resets the shown and open bits, so call SaveOpenNodes before this and
// RestoreOpenNodes after it to keep them. The highlight needs no such care, being a place among
// the nodes and not a line.
int SetTreeSize(SectionTree* tree, int32_t width, int32_t height) {
    if (!tree) return kTreeNoTree;
    tree->area.width = width;
    tree->area.height = height;
    return LayoutTree(tree, &tree->records);
}

// The cached fonts go back to the surface before the cache goes with the tree, so the surface must
// still exist at this point.
void DestroyTree(std::unique_ptr<SectionTree>& tree) {
    if (!tree) return;
    if (tree->surface) {
        for (const StyleFontEntry& entry : tree->fontCache) tree->surface->ReleaseFont(entry.font);
    }
    tree.reset();
}

// Walks up from the last line, counting the shown lines that fit. With 20 shown lines of 12 pixels
// and a height of 100, 8 fit and maxTopLine is 12. Must run after each change of shownLines;
// topLine itself is not adjusted.
void ComputeTreeMaxTop(SectionTree* tree) {
    if (!tree || !tree->lines || tree->shownLines == 0 || tree->lineCount == 0) return;
    int32_t room = tree->area.height;
    int32_t counted = 0;
    for (int32_t i = tree->lineCount - 1; i >= 0; --i) {
        const TreeLine& line = tree->lines[i];
        if (line.height > room) break;
        if (Shown(line)) {
            room -= line.height;
            ++counted;
        }
    }
    tree->maxTopLine = static_cast<uint16_t>(std::max(0, tree->shownLines - counted));
}

void DrawNodeMark(SectionTree* tree, const TreeLine& line, int32_t y) {
    if (!tree || !tree->surface) return;
    const MonoBitmap* mark;
    if ((line.node & kNodeBranch) && !(line.flags & kNodeOpen)) {
        mark = tree->marks.closed;
    } else if (line.node & kNodeBranch) {
        mark = tree->marks.open;
    } else {
        mark = tree->marks.lesson;
    }
    if (!mark || !mark->bits) return;
    // Centres the mark on the line: a height of 20 puts it 5 pixels down. A line lower than the
    // mark gets it at its top edge.
    const int32_t offset = (line.height - kTreeMarkSize) / 2;
    tree->surface->DrawBitmap(*mark, line.x - kTreeIndentStep, offset > 0 ? y + offset : y);
}

void DrawTree(SectionTree* tree, bool erase) {
    if (!HasLines(tree) || !tree->surface) return;
    SectionTree& t = *tree;
    Surface& surface = *t.surface;
    t.drawnLines = 0;
    // Closing a branch can leave fewer shown lines than topLine passes over; the walk would then
    // run to the end entry and draw nothing.
    if (t.topLine > t.shownLines) t.topLine = t.maxTopLine;
    uint32_t i = PassToTopLine(t);

    int32_t y = t.area.top;
    int32_t room = t.area.height;
    const Colour textColour = surface.TextColour();
    const Colour backColour = surface.SetBackgroundColour(gPalette.page);
    const FontHandle kept =
        StyleFont(surface, t.fontCache, t.font, t.lines[i].flags | kStyleFontWithColour);
    uint8_t key = t.lines[i].flags;
    if (erase) EraseArea(surface, t.area);

    const int32_t marked = HighlightLine(tree);
    // The highlight covers the whole node, so the band is drawn behind each wrapped line from the
    // first to this one.
    const uint32_t markedLast = marked >= 0 ? NodeLastLine(t, static_cast<uint32_t>(marked)) : 0;
    uint16_t lastNode = 0;
    for (; t.lines[i].flags != 0 && t.lines[i].height <= room; ++i) {
        const TreeLine& line = t.lines[i];
        if (!Shown(line)) continue;
        if (((line.flags ^ key) & kFontKeyMask) != 0) {
            StyleFont(surface, t.fontCache, t.font, line.flags | kStyleFontWithColour);
            key = line.flags;
        }
        const bool lit = marked >= 0 && i >= static_cast<uint32_t>(marked) && i <= markedLast;
        if (lit) {
            // A band across the area from the mark on, in the colours of a search hit.
            const int32_t left = std::max<int32_t>(t.area.left, line.x - kTreeIndentStep);
            surface.FillRect({left, y, t.area.left + t.area.width, y + line.height},
                             gPalette.markBack);
            surface.SetBackgroundColour(gPalette.markBack);
        }
        // Continuation lines get no mark. When the top line falls in the middle of a node, its
        // first drawn line carries the mark, since lastNode starts at 0.
        if (line.node != lastNode) {
            DrawNodeMark(tree, line, y);
            lastNode = line.node;
        }
        if (lit) {
            DrawColouredRun(surface, t.records.data() + line.start, line.length, line.x, y,
                            line.width, line.height, gPalette.markText, gPalette.markBack);
            surface.SetBackgroundColour(gPalette.page);
        } else {
            DrawRun(surface, t.records.data() + line.start, line.length, line.x, y, line.width,
                    line.height);
        }
        y += line.height;
        room -= line.height;
        // Counts whole lines only and serves as the page size for scrolling.
        ++t.drawnLines;
    }
    // Font and both colours go back to what they were on entry, as the surface is shared with the
    // dialog.
    surface.SelectFont(kept);
    surface.SetTextColour(textColour);
    surface.SetBackgroundColour(backColour);
}

// Repeats DrawTree's walk, from the same top line and with the same heights, so a point maps to
// the line drawn there. Change the two together.
int32_t HitTestTree(SectionTree* tree, int32_t x, int32_t y) {
    if (!HasLines(tree)) return 0;
    SectionTree& t = *tree;
    if (x < t.area.left || x > t.area.left + t.area.width || y < t.area.top ||
        y > t.area.top + t.area.height) {
        return 0;
    }
    uint32_t i = PassToTopLine(t);
    int32_t bottom = t.area.top;
    int32_t room = t.area.height;
    for (;; ++i) {
        const TreeLine& line = t.lines[i];
        // NoHit can't be confused with a toggled branch, whose result is never below -16383.
        if (line.flags == 0 || line.height > room) return NoHit;
        if (!Shown(line)) continue;
        room -= line.height;
        bottom += line.height;
        // The bottom edge counts as part of the line: with 12-pixel lines from 0, y 12 is the
        // first line and y 13 the second.
        if (y <= bottom) break;
    }
    const TreeLine& hit = t.lines[i];
    // The sensitive stretch runs from the mark to the end of the text. Left of it a click still
    // toggles a branch; right of the text it does nothing.
    if (x >= hit.x - kTreeIndentStep && x <= hit.x + hit.width) {
        if (hit.node & kNodeLesson) return hit.node & kNodeIdMask;
        return ToggleBranch(tree, i);
    }
    if ((hit.node & kNodeBranch) && x < hit.x - kTreeIndentStep) return ToggleBranch(tree, i);
    return 0;
}

int32_t ToggleBranch(SectionTree* tree, uint32_t line) {
    if (!HasLines(tree) || line >= tree->lineCount) return 0;
    SectionTree& t = *tree;
    // The open bit and the mark belong to the node as a whole, whichever of its lines was hit.
    const uint32_t first = NodeFirstLine(t, line);
    const uint32_t last = NodeLastLine(t, first);
    // Read before the bits are flipped, because the old state decides whether the subtree is
    // hidden or its children shown.
    const bool open = (t.lines[first].flags & kNodeOpen) != 0;
    for (uint32_t k = first; k <= last; ++k) t.lines[k].flags ^= kNodeOpen;

    // The subtree is the run of lines after the node that sit right of it.
    const uint16_t nodeX = t.lines[first].x;
    const uint16_t before = t.shownLines;
    uint32_t m = last + 1;
    // The first line after the node gives the indentation of the direct children. For a node at x
    // 13 with children at 26 and grandchildren at 39, opening shows only the lines at 26, while
    // closing hides both. A node with nothing to its right ends the loop at once.
    const uint16_t level = t.lines[m].x;
    for (; t.lines[m].flags != 0 && t.lines[m].x > nodeX && t.lines[m].x >= level; ++m) {
        TreeLine& child = t.lines[m];
        if (open) {
            SetShown(t, child, false);
        } else if (child.x == level) {
            SetShown(t, child, true);
        }
    }
    if (t.shownLines != before) ComputeTreeMaxTop(tree);
    // The toggled node takes the highlight, so that it never sits in a closed subtree.
    t.highlight = NodePlace(t, first);
    DrawTree(tree, true);
    return -static_cast<int32_t>(t.lines[first].node & kNodeIdMask);
}

void ShowNodeLines(SectionTree* tree, uint32_t line, int32_t step) {
    if (!HasLines(tree) || line >= tree->lineCount) return;
    SectionTree& t = *tree;
    const uint16_t node = t.lines[line].node;
    for (int64_t i = line; i >= 0 && i < t.lineCount; i += step) {
        TreeLine& l = t.lines[i];
        if (l.flags == 0 || l.node != node) break;
        if (!Shown(l)) {
            SetShown(t, l, true);
            if (l.node & kNodeBranch) l.flags &= static_cast<uint8_t>(~kNodeOpen);
        }
    }
}

void RevealLesson(SectionTree* tree, LessonId id) {
    if (id == 0 || !HasLines(tree)) return;
    SectionTree& t = *tree;
    uint32_t found = 0;
    for (;; ++found) {
        const TreeLine& l = t.lines[found];
        if (l.flags == 0) return;
        // Branches are passed over, since a branch may carry the same id bits as a lesson.
        if ((l.node & kNodeIdMask) == id && !(l.node & kNodeBranch)) break;
    }
    if (Shown(t.lines[found])) return;
    ShowNodeLines(tree, found, +1);
    // If the lesson is the last node, this index is lineCount and ShowNodeLines returns without
    // doing anything.
    ShowNodeLines(tree, NodeLastLine(t, found) + 1, +1);
    // Finds ancestors by indentation alone: going up, a line further left than all before it
    // belongs to the next ancestor. From a lesson at x 39, the walk passes others at 39 and stops
    // at 26, then 13. It meets an ancestor's last line first, hence the step of -1.
    uint16_t smallest = t.lines[found].x;
    for (int64_t i = found; i >= 0; --i) {
        if (t.lines[i].x < smallest) {
            smallest = t.lines[i].x;
            ShowNodeLines(tree, static_cast<uint32_t>(i), -1);
        }
    }
    ComputeTreeMaxTop(tree);
}

void ScrollTree(SectionTree* tree, int32_t delta) {
    if (!tree) return;
    int32_t target = std::clamp<int32_t>(tree->topLine + delta, 0, tree->maxTopLine);
    if (target == tree->topLine) return;
    tree->topLine = static_cast<uint16_t>(target);
    DrawTree(tree, true);
}

std::vector<OpenNode> SaveOpenNodes(const SectionTree* tree) {
    std::vector<OpenNode> saved;
    if (!tree || !tree->records || !tree->lines || tree->lineCount == 0) return saved;
    // Goes from node to node, not line to line, so a wrapped label yields one pair, judged by its
    // first line.
    for (uint32_t i = 0; tree->lines[i].flags != 0; i = NodeLastLine(*tree, i) + 1) {
        const TreeLine& l = tree->lines[i];
        if (Shown(l)) saved.push_back({l.node, static_cast<uint16_t>(l.flags & kNodeOpen)});
    }
    return saved;
}

// Relies on the pairs being in line order, as SaveOpenNodes gives them: each search starts at the
// last match, not at the top. Only adds bits, so nodes the record styles show or open stay so.
void RestoreOpenNodes(SectionTree* tree, const std::vector<OpenNode>& saved) {
    if (!HasLines(tree) || saved.empty()) return;
    SectionTree& t = *tree;
    uint32_t from = 0;
    for (const OpenNode& pair : saved) {
        uint32_t i = from;
        while (t.lines[i].flags != 0 &&
               !(t.lines[i].node == pair.node && NodeFirstLine(t, i) == i)) {
            ++i;
        }
        // The start of the search is not moved, so one missing node doesn't spoil the pairs after
        // it.
        if (t.lines[i].flags == 0) continue;  // gone from the new layout: look for the next one
        const uint32_t last = NodeLastLine(t, i);
        for (uint32_t k = i; k <= last; ++k) {
            SetShown(t, t.lines[k], true);
            t.lines[k].flags |= static_cast<uint8_t>(pair.open & kNodeOpen);
        }
        from = last;
    }
    ComputeTreeMaxTop(tree);
}

uint32_t NodeFirstLine(const SectionTree& tree, uint32_t i) {
    while (i > 0 && tree.lines[i - 1].node == tree.lines[i].node) --i;
    return i;
}

int32_t NodeLineOfPlace(const SectionTree& tree, int32_t place) {
    if (!tree.lines || tree.lineCount == 0 || place < 0) return -1;
    int32_t seen = 0;
    for (uint32_t i = 0; tree.lines[i].flags != 0; i = NodeLastLine(tree, i) + 1) {
        if (seen++ == place) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t NodePlace(const SectionTree& tree, uint32_t line) {
    const uint32_t first = NodeFirstLine(tree, line);
    int32_t place = 0;
    for (uint32_t i = 0; i < first; i = NodeLastLine(tree, i) + 1) ++place;
    return place;
}

int32_t HighlightLine(const SectionTree* tree) {
    if (!HasLines(tree)) return -1;
    return NodeLineOfPlace(*tree, tree->highlight);
}

namespace {

// Shown lines before line i.
int32_t ShownBefore(const SectionTree& tree, uint32_t i) {
    // Turns a table index into the unit of topLine, which counts shown lines only.
    int32_t count = 0;
    for (uint32_t k = 0; k < i; ++k) {
        if (Shown(tree.lines[k])) ++count;
    }
    return count;
}

// True when, from top line `top`, the lines up to `last` fit in the area.
bool FitsFrom(const SectionTree& tree, int32_t top, uint32_t last) {
    int32_t passed = 0;
    int32_t room = tree.area.height;
    for (uint32_t k = 0; k <= last && tree.lines[k].flags != 0; ++k) {
        if (!Shown(tree.lines[k])) continue;
        if (passed++ < top) continue;
        room -= tree.lines[k].height;
        if (room < 0) return false;
    }
    return true;
}

}  // namespace

void KeepHighlightShown(SectionTree* tree) {
    const int32_t first = HighlightLine(tree);
    // A node inside a closed branch has no position to scroll to, so the top line stays.
    if (first < 0 || !Shown(tree->lines[first])) return;
    SectionTree& t = *tree;
    const uint32_t last = NodeLastLine(t, static_cast<uint32_t>(first));
    int32_t top = std::min<int32_t>(t.topLine, ShownBefore(t, static_cast<uint32_t>(first)));
    while (top < t.maxTopLine && !FitsFrom(t, top, last)) ++top;
    t.topLine = static_cast<uint16_t>(top);
}

void HighlightNode(SectionTree* tree, uint32_t line) {
    if (!HasLines(tree) || line >= tree->lineCount) return;
    tree->highlight = NodePlace(*tree, line);
    KeepHighlightShown(tree);
}

bool MoveHighlight(SectionTree* tree, int32_t step) {
    if (!HasLines(tree)) return false;
    SectionTree& t = *tree;
    const int32_t from = HighlightLine(tree);
    int64_t i;
    if (from < 0) {
        // Without a highlight, a step forward begins at the first line and a step back at the
        // last.
        i = step > 0 ? 0 : t.lineCount - 1;
    } else if (step > 0) {
        i = NodeLastLine(t, static_cast<uint32_t>(from)) + 1;
    } else {
        // The line before the highlighted node is the last line of the previous one; HighlightNode
        // finds the node it belongs to, so any of its lines will do.
        i = from - 1;
    }
    for (; i >= 0 && i<t.lineCount; i += step> 0 ? 1 : -1) {
        if (Shown(t.lines[i])) break;
    }
    // At either end the highlight stays where it was and nothing is redrawn.
    if (i < 0 || i >= t.lineCount) return false;
    HighlightNode(tree, static_cast<uint32_t>(i));
    DrawTree(tree, true);
    return true;
}

bool OpenHighlight(SectionTree* tree, bool open) {
    const int32_t line = HighlightLine(tree);
    if (line < 0) return false;
    const TreeLine& l = tree->lines[line];
    // Checking the present state first makes the request repeatable: ToggleBranch would otherwise
    // close a branch that was asked to open.
    if (!(l.node & kNodeBranch) || ((l.flags & kNodeOpen) != 0) == open) return false;
    ToggleBranch(tree, static_cast<uint32_t>(line));
    KeepHighlightShown(tree);
    // ToggleBranch has already drawn the tree, but with the old top line; KeepHighlightShown may
    // have moved it since.
    DrawTree(tree, true);
    return true;
}

int32_t ActivateHighlight(SectionTree* tree) {
    const int32_t line = HighlightLine(tree);
    // A hidden node can't be tapped, so it can't be chosen by key either.
    if (line < 0 || !Shown(tree->lines[line])) return 0;
    const TreeLine& l = tree->lines[line];
    // A lesson only returns its id; the tree is neither changed nor redrawn.
    if (l.node & kNodeLesson) return l.node & kNodeIdMask;
    const int32_t r = ToggleBranch(tree, static_cast<uint32_t>(line));
    KeepHighlightShown(tree);
    DrawTree(tree, true);
    return r;
}
