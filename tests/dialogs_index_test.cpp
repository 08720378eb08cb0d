// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The section index dialog without a window: the index with its bookmark branch, the opening
// reveal, keys and scroll requests, taps, OK and Cancel, and the size change.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "content/palmdoc_encoder.h"
#include "content/section_index.h"
#include "dialogs/section_index_logic.h"
#include "platform/headless/recording_window_host.h"
#include "platform/resources.h"
#include "state/reader_state.h"

namespace {

constexpr uint16_t kGenesis = 0xBFFE, kChapters = 0xBFFD, kExodus = 0xBFFC;
constexpr LessonId kCreation = 0x0713, kLight = 0x0714, kNoah = 0x0801, kSinai = 0x0901;
constexpr LessonId kNoNode = 0x0A0A;

uint16_t Lesson(LessonId id) { return static_cast<uint16_t>(id | 0x4000); }

// The stored index as RCDATA 32767, and a bookmark list, for one test.
class IndexDialog : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<IndexRecord> records = {
            {kGenesis, 0x8C, 1, "Genesis"},           {kChapters, 0x01, 2, "Chapters"},
            {Lesson(kCreation), 0x01, 3, "Creation"}, {Lesson(kLight), 0x01, 3, "Light"},
            {Lesson(kNoah), 0x01, 2, "Noah"},         {kExodus, 0x8C, 1, "Exodus"},
            {Lesson(kSinai), 0x01, 2, "Sinai"},
        };
        container_ = BuildContainer(0, 0, std::vector<std::vector<uint8_t>>{WriteIndex(records)});
        ASSERT_FALSE(container_.empty());
        entry_[0] = {ResourceType::RcData, 32767, container_.data(),
                     static_cast<uint32_t>(container_.size())};
        ResetReaderState();
        ClearResources();
        AddResourceTable(entry_);
    }
    void TearDown() override {
        CloseIndex(&state_);
        ResetReaderState();
        ClearResources();
    }

    void Open(LessonId current, ClientSize size = {240, 300}) {
        host_.size = size;
        OpenIndex(&state_, current, &choice_);
        BuildTree(&state_, &host_, 0, LoadIndexRecords());
        ASSERT_NE(state_.tree, nullptr);
        PaintIndex(&state_);
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        const SectionTree& t = *state_.tree;
        for (uint32_t i = 0; t.lines[i].flags != 0; ++i) {
            if (t.lines[i].flags & kNodeShown) {
                out.emplace_back(reinterpret_cast<const char*>(t.records.data() + t.lines[i].start),
                                 t.lines[i].length);
            }
        }
        return out;
    }
    // y of the middle of a shown line (lines of 12 pixels, large ones 20).
    int32_t MiddleOf(const std::string& label) const {
        const SectionTree& t = *state_.tree;
        int32_t y = 0;
        int shown = 0;
        for (uint32_t i = 0; t.lines[i].flags != 0; ++i) {
            const TreeLine& l = t.lines[i];
            if (!(l.flags & kNodeShown)) continue;
            if (shown++ < t.topLine) continue;
            if (std::string(reinterpret_cast<const char*>(t.records.data() + l.start), l.length) ==
                label) {
                return y + l.height / 2;
            }
            y += l.height;
        }
        ADD_FAILURE() << "not shown: " << label;
        return -1;
    }

    // The label of the highlighted node's first line, "" for none.
    std::string Highlighted() const {
        const int32_t line = HighlightLine(state_.tree.get());
        if (line < 0) return "";
        const TreeLine& l = state_.tree->lines[line];
        return std::string(reinterpret_cast<const char*>(state_.tree->records.data() + l.start),
                           l.length);
    }
    // True when the highlighted node's first line lies within the lines drawn last.
    bool HighlightDrawn() const {
        const SectionTree& t = *state_.tree;
        const int32_t line = HighlightLine(&t);
        int32_t shown = 0;
        for (int32_t i = 0; i < line; ++i) {
            if (t.lines[i].flags & kNodeShown) ++shown;
        }
        return shown >= t.topLine && shown < t.topLine + t.drawnLines;
    }

    std::vector<uint8_t> container_;
    ResourceEntry entry_[1];
    FontChoice choice_;
    RecordingWindowHost host_;
    IndexDialogState state_;
};

using Labels = std::vector<std::string>;

}  // namespace

TEST_F(IndexDialog, OpeningOnASectionShowsThePathDownToIt) {
    Open(kCreation);
    EXPECT_EQ(Shown(), (Labels{"Genesis", "Chapters", "Creation", "Light", "Exodus"}));
    EXPECT_FALSE(state_.tree->lines[0].flags & kNodeOpen);
    // The scroll bar got the tree's range and position.
    ASSERT_FALSE(host_.scrollCalls.empty());
    EXPECT_EQ(host_.scrollCalls.back().mask, kScrollRange | kScrollPos);
    EXPECT_EQ(host_.scrollCalls.back().max, state_.tree->maxTopLine);
    EXPECT_EQ(host_.scrollCalls.back().pos, 0);
}

TEST_F(IndexDialog, OpeningOnAnOrdinaryDayShowsTheTopLevel) {
    AddBookmark(kNoah);
    Open(kNoNode);
    EXPECT_EQ(Shown(), (Labels{"Bookmarks", "Noah", "Genesis", "Exodus"}));
}

TEST_F(IndexDialog, OpeningOnABookmarkedLessonLeavesTheIndexClosed) {
    AddBookmark(kSinai);
    AddBookmark(kCreation);
    AddBookmark(kNoNode);  // no node of its own: not listed
    Open(kCreation);
    EXPECT_EQ(Shown(), (Labels{"Bookmarks", "Sinai", "Creation", "Genesis", "Exodus"}));
}

TEST_F(IndexDialog, WithoutTheIndexOnlyTheBookmarkHeadShows) {
    ClearResources();
    AddBookmark(kNoah);
    Open(kNoah);
    EXPECT_EQ(Shown(), (Labels{"Bookmarks"}));

    // Nothing at all: an empty tree that takes no taps.
    CloseIndex(&state_);
    FreeBookmarks();
    gReader.bookmarks = BookmarkList{};
    OpenIndex(&state_, kNoah, &choice_);
    BuildTree(&state_, &host_, 0, LoadIndexRecords());
    EXPECT_FALSE(IndexStylusDown(&state_, 20, 5));
    EXPECT_EQ(state_.result, kNoah);
}

TEST_F(IndexDialog, TapsOkAndCancel) {
    AddBookmark(kSinai);
    Open(kNoNode);
    // A branch tap opens it and keeps the dialog.
    EXPECT_FALSE(IndexStylusDown(&state_, 30, MiddleOf("Genesis")));
    EXPECT_EQ(Shown(), (Labels{"Bookmarks", "Sinai", "Genesis", "Chapters", "Noah", "Exodus"}));
    const size_t calls = host_.scrollCalls.size();
    EXPECT_FALSE(IndexStylusDown(&state_, 40, MiddleOf("Chapters")));
    EXPECT_GT(host_.scrollCalls.size(), calls);
    // A lesson tap chooses it.
    EXPECT_TRUE(IndexStylusDown(&state_, 50, MiddleOf("Light")));
    EXPECT_EQ(state_.result, kLight);
    // Or from the bookmark branch.
    EXPECT_TRUE(IndexStylusDown(&state_, 30, MiddleOf("Sinai")));
    EXPECT_EQ(state_.result, kSinai);
    // Right of a label: nothing.
    EXPECT_FALSE(IndexStylusDown(&state_, 200, MiddleOf("Noah")));

    IndexOk(&state_);
    EXPECT_EQ(state_.result, kNoNode);
    IndexCancel(&state_);
    EXPECT_EQ(state_.result, 0);
}

TEST_F(IndexDialog, KeysAndScrollRequests) {
    // 60 pixels: with everything open the tree needs scrolling.
    Open(kCreation, {240, 60});
    IndexStylusDown(&state_, 30, MiddleOf("Genesis"));  // open: Chapters (open mark off), Noah
    SectionTree& t = *state_.tree;
    ToggleBranch(&t, 5);  // Exodus, below the area's end
    ASSERT_GT(t.maxTopLine, 2);

    IndexKeyDown(&state_, TreeKey::PageDown);  // one line, like the arrows
    EXPECT_EQ(t.topLine, 1);
    IndexKeyDown(&state_, TreeKey::Down);
    EXPECT_EQ(t.topLine, 2);
    IndexKeyDown(&state_, TreeKey::PageUp);
    EXPECT_EQ(t.topLine, 1);
    EXPECT_EQ(host_.scrollCalls.back().pos, 1);
    IndexKeyDown(&state_, TreeKey::Other);
    EXPECT_EQ(t.topLine, 1);

    struct Case {
        ScrollRequest request;
        int32_t thumb;
        int32_t delta;
    } cases[] = {
        {ScrollRequest::LineUp, 0, -1},
        {ScrollRequest::LineDown, 0, 1},
        {ScrollRequest::PageUp, 0, -t.drawnLines},
        {ScrollRequest::PageDown, 0, t.drawnLines},
        {ScrollRequest::ThumbTrack, 3, 2},
        {ScrollRequest::ThumbPosition, 0x10000, -1},  // the position is a signed 16-bit value
        {ScrollRequest::Top, 0, -1},
        {ScrollRequest::Bottom, 0, 1},  // one line, not to the end
        {ScrollRequest::Other, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TreeScrollDelta(t, c.request, c.thumb), c.delta) << static_cast<int>(c.request);
    }
    IndexScrollBar(&state_, ScrollRequest::Bottom, 0);
    EXPECT_EQ(t.topLine, 2);
    IndexScrollBar(&state_, ScrollRequest::ThumbTrack, 1000);
    EXPECT_EQ(t.topLine, t.maxTopLine);
    EXPECT_EQ(host_.scrollCalls.back().pos, t.maxTopLine);
}

TEST_F(IndexDialog, ResizeKeepsShownAndOpenNodes) {
    AddBookmark(kNoah);
    Open(kNoNode);
    IndexStylusDown(&state_, 30, MiddleOf("Genesis"));
    IndexStylusDown(&state_, 30, MiddleOf("Bookmarks"));  // closed by the user
    EXPECT_EQ(Shown(), (Labels{"Bookmarks", "Genesis", "Chapters", "Noah", "Exodus"}));
    state_.tree->topLine = 3;

    ResizeIndex(&state_, 80, 300, 10);
    EXPECT_EQ(state_.tree->area.width, 70);  // clear of the scroll bar
    // "Chapters" (48 pixels) no longer fits beside its 26-pixel indent; the bookmark branch is
    // open again, as its record says.
    EXPECT_EQ(Shown(), (Labels{"Bookmarks", "Noah", "Genesis", "Chapter", "s", "Noah", "Exodus"}));
    EXPECT_TRUE(state_.tree->lines[0].flags & kNodeOpen);
    // Everything fits: back to the top.
    EXPECT_EQ(state_.tree->maxTopLine, 0);
    EXPECT_EQ(state_.tree->topLine, 0);
    EXPECT_EQ(host_.scrollCalls.back().max, 0);
}

TEST_F(IndexDialog, OpeningHighlightsTheDaysEntryOrTheNearestShownOne) {
    struct Case {
        LessonId current;
        std::vector<LessonId> bookmarks;
        std::string highlighted;
    } cases[] = {
        {kCreation, {}, "Creation"},
        {kNoah, {}, "Noah"},
        {kCreation, {kSinai, kCreation}, "Creation"},  // the bookmark entry, found first (below)
        {kNoNode, {kNoah}, "Exodus"},                  // after Sinai, which is hidden under Exodus
        {0x0802, {}, "Genesis"},                       // after Noah
        {0x0701, {kNoah}, "Bookmarks"},                // before every entry: the first node
    };
    for (const Case& c : cases) {
        CloseIndex(&state_);
        FreeBookmarks();
        gReader.bookmarks = BookmarkList{};
        for (LessonId id : c.bookmarks) AddBookmark(id);
        Open(c.current);
        EXPECT_EQ(Highlighted(), c.highlighted) << std::hex << c.current;
        if (c.bookmarks.size() == 2) {
            EXPECT_EQ(NodePlace(*state_.tree, HighlightLine(state_.tree.get())), 2);
        }
    }
}

TEST_F(IndexDialog, KeysMoveOpenCloseAndChooseTheHighlightedEntry) {
    // 60 pixels: the tree needs scrolling once Exodus is open, and the highlight must stay drawn.
    Open(kCreation, {240, 60});
    struct Step {
        TreeKey key;
        std::string highlighted;
        bool chosen;
    } steps[] = {
        {TreeKey::Previous, "Chapters", false},
        {TreeKey::Open, "Chapters", false},   // its children were shown, now it is open too
        {TreeKey::Open, "Chapters", false},   // already open: nothing
        {TreeKey::Close, "Chapters", false},  // hides Creation and Light
        {TreeKey::Next, "Exodus", false},
        {TreeKey::Next, "Exodus", false},    // the last shown node: it stays
        {TreeKey::Close, "Exodus", false},   // closed already: nothing
        {TreeKey::Choose, "Exodus", false},  // a branch opens, as a tap does
        {TreeKey::Next, "Sinai", false},     // below the area's end: scrolled to
        {TreeKey::Close, "Sinai", false},    // a lesson: nothing
        {TreeKey::Down, "Sinai", false},     // the arrows still scroll by a line
        {TreeKey::Previous, "Exodus", false},
        {TreeKey::Previous, "Chapters", false},
        {TreeKey::Previous, "Genesis", false},
        {TreeKey::Previous, "Genesis", false},
        {TreeKey::Open, "Genesis", false},
        {TreeKey::Close, "Genesis", false},
        {TreeKey::Next, "Exodus", false},
        {TreeKey::Next, "Sinai", false},
        {TreeKey::Choose, "Sinai", true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(IndexKeyDown(&state_, s.key), s.chosen) << s.highlighted;
        EXPECT_EQ(Highlighted(), s.highlighted);
        if (s.key != TreeKey::Down) {
            EXPECT_TRUE(HighlightDrawn()) << s.highlighted;
        }
        EXPECT_EQ(host_.scrollCalls.back().pos, state_.tree->topLine);
    }
    EXPECT_EQ(state_.result, kSinai);
    EXPECT_EQ(Shown(), (Labels{"Genesis", "Exodus", "Sinai"}));
}

TEST_F(IndexDialog, TheHighlightKeepsItsNodeAcrossAResizeAndFollowsATap) {
    AddBookmark(kNoah);
    Open(kLight);
    EXPECT_EQ(Highlighted(), "Light");
    ResizeIndex(&state_, 80, 300, 10);  // other lines, the same node
    EXPECT_EQ(Highlighted(), "Light");
    // A tap on a branch above takes the highlight out of the subtree it closes.
    IndexStylusDown(&state_, 30, MiddleOf("Genesis"));
    IndexStylusDown(&state_, 30, MiddleOf("Genesis"));
    EXPECT_EQ(Highlighted(), "Genesis");
}

TEST_F(IndexDialog, TheWheelScrollsTheTree) {
    Open(kCreation, {240, 60});
    IndexStylusDown(&state_, 30, MiddleOf("Genesis"));
    ToggleBranch(state_.tree.get(), 5);
    SectionTree& t = *state_.tree;
    ASSERT_GT(t.maxTopLine, 2);
    IndexWheel(&state_, 2);
    EXPECT_EQ(t.topLine, 2);
    EXPECT_EQ(host_.scrollCalls.back().pos, 2);
    IndexWheel(&state_, 100);
    EXPECT_EQ(t.topLine, t.maxTopLine);
    IndexWheel(&state_, -1);
    EXPECT_EQ(t.topLine, t.maxTopLine - 1);
    IndexWheel(&state_, -100);
    EXPECT_EQ(t.topLine, 0);
}
