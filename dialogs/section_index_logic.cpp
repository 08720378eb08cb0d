// The section index dialog's decisions, kept apart from its window.
#include "dialogs/section_index_logic.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "content/edition_kind.h"
#include "content/section_index.h"

void OpenIndex(IndexDialogState* state, LessonId current, const FontChoice* choice) {
    *state = IndexDialogState{};
    state->result = current;
    state->initial = current;
    state->choice = choice;
}

namespace {

// Bytes of the records before the end record.
size_t RecordBytes(const IndexParse& parse) {
    size_t bytes = 0;
    for (const IndexRecord& r : parse.records) bytes += 5 + r.label.size();
    return bytes;
}

// The shown index with the bookmark branch in front, where the bookmarks may also name lessons
// of the other kind of cycle: their labels come from the other index's lesson nodes, which are
// appended for the look-up and cut off again.
LessonText AddBranchOverBoth(LessonText shown, const LessonText& other) {
    const IndexParse shownParse = ParseIndex(shown.span());
    const IndexParse otherParse = ParseIndex(other.span());
    std::vector<uint8_t> lookUp(shown.data(), shown.data() + RecordBytes(shownParse));
    const size_t shownBytes = lookUp.size();
    for (const IndexRecord& r : otherParse.records) {
        if (IsIndexLesson(r.value)) AppendIndexRecord(lookUp, r);
    }
    const size_t otherBytes = lookUp.size() - shownBytes;
    lookUp.insert(lookUp.end(), 5, 0);
    LessonText joined;
    joined.bytes = std::make_unique<uint8_t[]>(lookUp.size());
    std::memcpy(joined.bytes.get(), lookUp.data(), lookUp.size());
    joined.size = static_cast<uint32_t>(lookUp.size());

    LessonText withBranch = AddBookmarkBranch(std::move(joined));
    if (!withBranch || withBranch.size < otherBytes + 5) return withBranch;
    const size_t keep = withBranch.size - otherBytes - 5;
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
        if (other) return AddBranchOverBoth(std::move(shown), other);
    }
    return AddBookmarkBranch(std::move(shown));
}

void BuildTree(IndexDialogState* state, WindowHost* window, int32_t scrollBarWidth,
               LessonText records) {
    state->window = window;
    state->surface = window ? window->GetSurface() : nullptr;
    if (!state->surface || !state->choice) return;
    const ClientSize size = window->GetClientSize();
    state->client = {0, 0, std::max(0, size.width - scrollBarWidth), size.height};
    state->tree = CreateTree(state->surface, state->client, *state->choice, 100);
    LayoutTree(state->tree.get(), &records);
    RevealLesson(state->tree.get(), state->initial);
    UpdateTreeScrollBar(state);
}

void ResizeIndex(IndexDialogState* state, int32_t width, int32_t height, int32_t scrollBarWidth) {
    if (!state->tree) return;
    state->client = {0, 0, std::max(0, width - scrollBarWidth), height};
    const std::vector<OpenNode> saved = SaveOpenNodes(state->tree.get());
    // The tree keeps clear of the scroll bar at every size, as at the opening.
    SetTreeSize(state->tree.get(), state->client.right, height);
    RestoreOpenNodes(state->tree.get(), saved);
    if (state->tree->maxTopLine == 0) state->tree->topLine = 0;
    DrawTree(state->tree.get(), true);
    UpdateTreeScrollBar(state);
}

void UpdateTreeScrollBar(IndexDialogState* state) {
    if (!state->window || !state->tree) return;
    ScrollBarInfo info;
    info.mask = kScrollRange | kScrollPos;
    info.min = 0;
    info.max = state->tree->maxTopLine;
    info.pos = state->tree->topLine;
    state->window->SetScrollInfo(info, true);
}

void PaintIndex(IndexDialogState* state) { DrawTree(state->tree.get(), true); }

void IndexKeyDown(IndexDialogState* state, TreeKey key) {
    if (!state->tree) return;
    switch (key) {
        case TreeKey::Up:
        case TreeKey::PageUp: ScrollTree(state->tree.get(), -1); break;
        case TreeKey::Down:
        case TreeKey::PageDown: ScrollTree(state->tree.get(), +1); break;
        case TreeKey::Other: return;
    }
    UpdateTreeScrollBar(state);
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
    UpdateTreeScrollBar(state);
}

bool IndexStylusDown(IndexDialogState* state, int32_t x, int32_t y) {
    if (!state->tree) return false;
    const int32_t r = HitTestTree(state->tree.get(), x, y);
    if (r > 0) {
        state->result = static_cast<LessonId>(r);
        return true;
    }
    if (r < 0) UpdateTreeScrollBar(state);
    return false;
}

void IndexOk(IndexDialogState* state) { state->result = state->initial; }

void IndexCancel(IndexDialogState* state) { state->result = 0; }

void CloseIndex(IndexDialogState* state) {
    DestroyTree(state->tree);
    state->surface = nullptr;
    state->window = nullptr;
}
