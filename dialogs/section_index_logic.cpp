// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The section index dialog's decisions, kept apart from its window.
#include "dialogs/section_index_logic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "content/edition_kind.h"
#include "content/section_index.h"
#include "notes/notes.h"

// Loads the table of contents with its notes and bookmark branches, lays it out as a tree and
// turns keys, wheel, scroll bar and taps into tree changes or a chosen lesson. The functions share
// one IndexDialogState: OpenIndex resets it, BuildTree makes the tree, CloseIndex drops it. The
// input handlers do nothing while there is no tree, and they set the scroll bar again after the
// tree may have moved or changed height. A chosen lesson is left in result, with true returned so
// that the dialog can close.
void OpenIndex(IndexDialogState* state, LessonId current, const FontChoice* choice) {
    *state = IndexDialogState{};
    state->result = current;
    state->initial = current;
    // Only the pointer is kept, so the font choice must live until BuildTree has read it.
    state->choice = choice;
}

namespace {

// Bytes of the records before the end record.
size_t RecordBytes(const IndexParse& parse) {
    size_t bytes = 0;
    // Each record takes five bytes besides its label, so a 7-byte label makes 12. Records lie end
    // to end, which makes the sum the offset of the end record.
    for (const IndexRecord& r : parse.records) bytes += 5 + r.label.size();
    return bytes;
}

// The shown index with the bookmark branch in front, where the bookmarks may also name lessons
// of the other kind of cycle: their labels come from the other index's lesson nodes, which are
// appended for the look-up and cut off again. Appended without their books, they carry their
// books in their labels.
LessonText AddBranchOverBoth(LessonText shown, const LessonText& other) {
    const IndexParse shownParse = ParseIndex(shown.span());
    IndexParse otherParse = ParseIndex(other.span());
    PutBooksInLabels(&otherParse.records);
    // Leaves out the shown index's end record; with it in between, the list would end before the
    // appended lessons.
    std::vector<uint8_t> lookUp(shown.data(), shown.data() + RecordBytes(shownParse));
    const size_t shownBytes = lookUp.size();
    for (const IndexRecord& r : otherParse.records) {
        if (IsIndexLesson(r.value)) AppendIndexRecord(lookUp, r);
    }
    // Remembered so that exactly the appended part can be taken off again below.
    const size_t otherBytes = lookUp.size() - shownBytes;
    // Five zero bytes are the end record that closes the joined list.
    lookUp.insert(lookUp.end(), 5, 0);
    LessonText joined;
    joined.bytes = std::make_unique<uint8_t[]>(lookUp.size());
    std::memcpy(joined.bytes.get(), lookUp.data(), lookUp.size());
    joined.size = static_cast<uint32_t>(lookUp.size());

    LessonText withBranch = AddBookmarkBranch(std::move(joined));
    if (!withBranch || withBranch.size < otherBytes + 5) return withBranch;
    // The branch goes in front, so the look-up records are still last, just before the end record.
    // With a size of 1000 and 300 look-up bytes, keep is 695.
    const size_t keep = withBranch.size - otherBytes - 5;
    // Writes a new end record over the start of the look-up records; the buffer keeps its length
    // and only size shrinks, to 700 in that example.
    std::memset(withBranch.bytes.get() + keep, 0, 5);
    withBranch.size = static_cast<uint32_t>(keep + 5);
    return withBranch;
}

}  // namespace

LessonText LoadIndexRecords() {
    // The table of contents of the current day's kind of cycle, when the edition carries it.
    const LessonId shownId = EditionIndexFor(IsLeapCycle());
    LessonText shown = LoadLesson(shownId);
    if (CurrentEditionKind() == EditionKind::Complete && shown) {
        const LessonText other =
            LoadLesson(shownId == IndexLessonId ? LeapIndexLessonId : IndexLessonId);
        // shown is moved only once the other index has loaded; otherwise it is still whole for the
        // plain path below. Notes go in first, so the bookmark branch ends up before them.
        if (other) return AddBranchOverBoth(AddNotesBranch(std::move(shown)), other);
    }
    return AddBookmarkBranch(AddNotesBranch(std::move(shown)));
}

void BuildTree(IndexDialogState* state, WindowHost* window, int32_t scrollBarWidth,
               LessonText records) {
    state->window = window;
    state->surface = window ? window->GetSurface() : nullptr;
    // Without a surface or a font choice there is no tree, and the input handlers then return at
    // once.
    if (!state->surface || !state->choice) return;
    const ClientSize size = window->GetClientSize();
    // A scroll bar wider than the window gives a width of 0, not a negative one.
    state->client = {0, 0, std::max(0, size.width - scrollBarWidth), size.height};
    // 100 is the starting size of the line table, which can grow.
    state->tree = CreateTree(state->surface, state->client, *state->choice, 100);
    LayoutTree(state->tree.get(), &records);
    // Revealing comes before highlighting because HighlightCurrent settles only on shown nodes.
    RevealLesson(state->tree.get(), state->initial);
    HighlightCurrent(state->tree.get(), state->initial);
    // Comes last: highlighting can scroll the tree, and the bar has to show the final top line.
    UpdateTreeScrollBar(state);
}

void ResizeIndex(IndexDialogState* state, int32_t width, int32_t height, int32_t scrollBarWidth) {
    if (!state->tree) return;
    state->client = {0, 0, std::max(0, width - scrollBarWidth), height};
    // Must be saved before the new size is set, because that layout resets the shown and open bits
    // to the record styles.
    const std::vector<OpenNode> saved = SaveOpenNodes(state->tree.get());
    // The tree keeps clear of the scroll bar at every size, as at the opening.
    SetTreeSize(state->tree.get(), state->client.right, height);
    RestoreOpenNodes(state->tree.get(), saved);
    if (state->tree->maxTopLine == 0) state->tree->topLine = 0;
    // Needs the restored nodes, as the highlighted one may be hidden until then. The highlight is
    // kept as a place in tree order, so it survives the new line breaks.
    KeepHighlightShown(state->tree.get());
    DrawTree(state->tree.get(), true);
    UpdateTreeScrollBar(state);
}

void UpdateTreeScrollBar(IndexDialogState* state) {
    if (!state->window || !state->tree) return;
    ScrollBarInfo info;
    info.mask = kScrollRange | kScrollPos;
    info.min = 0;
    // The range ends at the last useful top line, not at the last line, so the bar's end means
    // that the tree's end is in view.
    info.max = state->tree->maxTopLine;
    info.pos = state->tree->topLine;
    state->window->SetScrollInfo(info, true);
}

void PaintIndex(IndexDialogState* state) { DrawTree(state->tree.get(), true); }

bool IndexKeyDown(IndexDialogState* state, TreeKey key) {
    if (!state->tree) return false;
    SectionTree* tree = state->tree.get();
    switch (key) {
        case TreeKey::Up:
        // The page keys move by one line, just as the arrows do.
        case TreeKey::PageUp: ScrollTree(tree, -1); break;
        case TreeKey::Down:
        case TreeKey::PageDown: ScrollTree(tree, +1); break;
        case TreeKey::Next: MoveHighlight(tree, +1); break;
        case TreeKey::Previous: MoveHighlight(tree, -1); break;
        case TreeKey::Open: OpenHighlight(tree, true); break;
        case TreeKey::Close: OpenHighlight(tree, false); break;
        case TreeKey::Choose: {
            const int32_t r = ActivateHighlight(tree);
            // Zero or a negative value means no lesson was taken; a branch may have opened or
            // closed, so the bar is updated below.
            if (r > 0) {
                state->result = static_cast<LessonId>(r);
                return true;
            }
            break;
        }
        case TreeKey::Other: return false;
    }
    UpdateTreeScrollBar(state);
    return false;
}

void IndexWheel(IndexDialogState* state, int32_t lines) {
    if (!state->tree || lines == 0) return;
    ScrollTree(state->tree.get(), lines);
    UpdateTreeScrollBar(state);
}

namespace {

// Must match the value of the bookmark branch's record; HighlightCurrent knows the bookmarks by
// it.
constexpr uint16_t kBookmarkBranchValue = 0x8877;

// A lesson's place in the cycle counted from the month of the index's first lesson entry, so
// that ids compare in reading order.
int32_t CycleKey(LessonId id, int32_t firstMonth) {
    const int32_t month = (id >> 8) & 0x0F;
    // Adding 16 keeps the remainder from going negative. With a first month of 7, month 7 day 3
    // gives 3 and month 1 day 2 gives 10 * 32 + 2 = 322, so month 1 sorts later.
    return ((month - firstMonth + 16) % 16) * 32 + (id & 0x1F);
}

}  // namespace

void HighlightCurrent(SectionTree* tree, LessonId current) {
    if (!tree || !tree->lines || tree->lineCount == 0) return;
    const SectionTree& t = *tree;
    int32_t found = -1;  // the lesson's own shown node
    int32_t firstMonth = -1;
    int32_t nearest = -1;  // the last index entry at or before the day
    bool inBookmarks = false;
    for (uint32_t i = 0; t.lines[i].flags != 0; ++i) {
        const TreeLine& l = t.lines[i];
        // Looks at each node once, at its first line; wrapped lines repeat the same value.
        if (NodeFirstLine(t, i) != i) continue;
        if (l.node == kBookmarkBranchValue) {
            inBookmarks = true;
            continue;
        }
        // A line back at the outermost indentation starts another top-level node, which ends the
        // bookmark branch.
        if (l.x == t.lines[0].x) inBookmarks = false;
        if (!(l.node & kNodeLesson) || (l.node & kNodeBranch)) continue;
        const LessonId id = l.node & kNodeIdMask;
        // The first match stays, so a shown bookmark in the front branch wins over the index's own
        // entry.
        if (id == current && found < 0 && (l.flags & kNodeShown)) {
            found = static_cast<int32_t>(i);
        }
        // Bookmark entries must not set firstMonth or nearest: both rest on the index's reading
        // order. A current lesson of 0 has no place in the cycle.
        if (inBookmarks || current == 0) continue;
        if (firstMonth < 0) firstMonth = (id >> 8) & 0x0F;
        // Later matches overwrite earlier ones: with entries at keys 3, 10 and 17, a current key
        // of 12 ends on 10.
        if (CycleKey(id, firstMonth) <= CycleKey(current, firstMonth)) {
            nearest = static_cast<int32_t>(i);
        }
    }
    if (found < 0 && nearest >= 0) {
        // The entry itself may be hidden: its nearest shown ancestor stands for it.
        uint16_t x = t.lines[nearest].x;
        // Walks back towards the root: lines indented deeper than the smallest indentation met so
        // far belong to other subtrees and are passed over.
        for (int32_t i = nearest; i >= 0; --i) {
            const TreeLine& l = t.lines[i];
            if (l.x > x) continue;
            x = l.x;
            if (l.flags & kNodeShown) {
                found = static_cast<int32_t>(NodeFirstLine(t, static_cast<uint32_t>(i)));
                break;
            }
        }
    }
    // Last resort, for instance when the day lies before the first entry: the first shown node.
    if (found < 0) {
        for (uint32_t i = 0; t.lines[i].flags != 0; ++i) {
            if (t.lines[i].flags & kNodeShown) {
                found = static_cast<int32_t>(i);
                break;
            }
        }
    }
    if (found >= 0) HighlightNode(tree, static_cast<uint32_t>(found));
}

int32_t TreeScrollDelta(const SectionTree& tree, ScrollRequest request, int32_t thumb) {
    switch (request) {
        case ScrollRequest::LineUp: return -1;
        case ScrollRequest::LineDown: return 1;
        case ScrollRequest::PageUp: return -tree.drawnLines;
        case ScrollRequest::PageDown: return tree.drawnLines;
        case ScrollRequest::ThumbTrack:
        case ScrollRequest::ThumbPosition: return static_cast<int16_t>(thumb) - tree.topLine;
        case ScrollRequest::Top: return -tree.topLine;
        case ScrollRequest::Bottom: return 1;
        case ScrollRequest::Other: break;
    }
    return 0;
}

void IndexScrollBar(IndexDialogState* state, ScrollRequest request, int32_t thumb) {
    if (!state->tree) return;
    const int32_t delta = TreeScrollDelta(*state->tree, request, thumb);
    if (delta == 0) return;
    ScrollTree(state->tree.get(), delta);
    // Sets the position from the top line actually reached, so a request past either end leaves
    // the bar at the limit.
    UpdateTreeScrollBar(state);
}

bool IndexStylusDown(IndexDialogState* state, int32_t x, int32_t y) {
    if (!state->tree) return false;
    const int32_t r = HitTestTree(state->tree.get(), x, y);
    if (r > 0) {
        state->result = static_cast<LessonId>(r);
        return true;
    }
    // Negative covers both a toggled branch, which can change the range, and NoHit, where setting
    // the bar again changes nothing.
    if (r < 0) UpdateTreeScrollBar(state);
    return false;
}

// Returns to the opening lesson even when the highlight has moved; taking the highlighted entry is
// what TreeKey::Choose does.
void IndexOk(IndexDialogState* state) { state->result = state->initial; }

void IndexCancel(IndexDialogState* state) { state->result = 0; }

void CloseIndex(IndexDialogState* state) {
    // The tree holds a plain pointer to the surface, so it goes before the surface is let go.
    // result is left for the caller to read.
    DestroyTree(state->tree);
    state->surface = nullptr;
    state->window = nullptr;
}
