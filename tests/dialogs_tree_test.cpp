// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The section tree without a window: wrapping, indentation, toggling, hit areas, revealing a
// lesson, scrolling and keeping the open nodes across a new layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "content/section_index.h"
#include "dialogs/section_tree.h"
#include "platform/headless/recording_surface.h"
#include "platform/resources.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"

namespace {

// Every character 6 pixels wide; key 1 fonts 12 pixels high, large ones 20.
constexpr uint16_t kBookmarks = 0x8877, kGenesis = 0xBFFE, kChapters = 0xBFFD, kExodus = 0xBFFC;
constexpr LessonId kCreation = 0x0713, kTishrei5 = 0x0705, kNoah = 0x0801, kSinai = 0x0901;

uint16_t Lesson(LessonId id) { return static_cast<uint16_t>(id | kNodeLesson); }

std::vector<IndexRecord> FixtureRecords() {
    return {
        {kBookmarks, 0xC1, 1, "Bookmarks"},       {Lesson(kTishrei5), 0x81, 2, "Fifth"},
        {kGenesis, 0x8C, 1, "Genesis"},           {kChapters, 0x01, 2, "Chapters"},
        {Lesson(kCreation), 0x01, 3, "Creation"}, {Lesson(kTishrei5), 0x01, 3, "Fifth"},
        {Lesson(kNoah), 0x01, 2, "Noah"},         {kExodus, 0x8C, 1, "Exodus"},
        {Lesson(kSinai), 0x01, 2, "Sinai"},
    };
}

LessonText Buffer(const std::vector<IndexRecord>& records) {
    std::vector<uint8_t> bytes = WriteIndex(records);
    LessonText text;
    text.size = static_cast<uint32_t>(bytes.size() + 2);
    text.bytes = std::make_unique<uint8_t[]>(text.size);
    std::memcpy(text.bytes.get(), bytes.data(), bytes.size());
    return text;
}

struct Fixture {
    RecordingSurface surface;
    std::unique_ptr<SectionTree> tree;
    int status = 0;

    explicit Fixture(Rect area = {0, 0, 200, 100},
                     const std::vector<IndexRecord>& records = FixtureRecords()) {
        tree = CreateTree(&surface, area, FontChoice{}, 4);  // small, so the table must grow
        LessonText buffer = Buffer(records);
        status = LayoutTree(tree.get(), &buffer);
    }
    ~Fixture() { DestroyTree(tree); }

    // The label text of every shown line, in order.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (uint32_t i = 0; tree->lines[i].flags != 0; ++i) {
            const TreeLine& l = tree->lines[i];
            if (l.flags & kNodeShown) {
                out.emplace_back(reinterpret_cast<const char*>(tree->records.data() + l.start),
                                 l.length);
            }
        }
        return out;
    }
    uint32_t LineOf(const char* label, int nth = 0) const {
        for (uint32_t i = 0; tree->lines[i].flags != 0; ++i) {
            const TreeLine& l = tree->lines[i];
            if (std::string(reinterpret_cast<const char*>(tree->records.data() + l.start),
                            l.length) == label &&
                nth-- == 0) {
                return i;
            }
        }
        ADD_FAILURE() << "no line " << label;
        return 0;
    }
    bool Open(const char* label) const { return tree->lines[LineOf(label)].flags & kNodeOpen; }
};

using Labels = std::vector<std::string>;

}  // namespace

TEST(SectionTreeLayout, LinesIndentationAndShownLines) {
    Fixture f;
    ASSERT_EQ(f.status, kTreeOk);
    EXPECT_EQ(f.tree->lineCount, 9);
    EXPECT_GE(f.tree->capacity, 9);
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Exodus"}));
    EXPECT_EQ(f.tree->shownLines, 4);
    const TreeLine& genesis = f.tree->lines[f.LineOf("Genesis")];
    EXPECT_EQ(genesis.x, 13);
    EXPECT_EQ(genesis.height, 20);  // large font
    EXPECT_EQ(genesis.width, 7 * 6);
    EXPECT_EQ(f.tree->lines[f.LineOf("Chapters")].x, 26);
    EXPECT_EQ(f.tree->lines[f.LineOf("Creation")].x, 39);
    EXPECT_EQ(f.tree->lines[f.LineOf("Creation")].height, 12);
    EXPECT_EQ(f.tree->lines[f.tree->lineCount].flags, 0);  // the end entry
}

TEST(SectionTreeLayout, WrapsAtTheLastSpaceOrInsideAWord) {
    // Room 100 - 13 = 87 pixels: 14 characters.
    Fixture f({0, 0, 100, 100}, {{kGenesis, 0x81, 1, "Chapters one to ten"},
                                 {Lesson(kNoah), 0x81, 1, "Abcdefghijklmnopqrst"}});
    ASSERT_EQ(f.status, kTreeOk);
    EXPECT_EQ(f.Shown(), (Labels{"Chapters one", "to ten", "Abcdefghijklmn", "opqrst"}));
    // Continuation lines carry the node and share its mark: drawn once per node.
    EXPECT_EQ(f.tree->lines[1].node, kGenesis);
    EXPECT_EQ(f.tree->lines[1].x, 13);
    static const uint8_t bits[18] = {};
    const MonoBitmap mark{9, 9, 2, bits};
    f.tree->marks = {&mark, &mark, &mark};
    f.surface.ops.clear();
    DrawTree(f.tree.get(), true);
    std::vector<DrawOp> marks;
    for (const DrawOp& op : f.surface.ops) {
        if (op.kind == DrawOpKind::Bitmap) marks.push_back(op);
    }
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].rect.left, 0);
    EXPECT_EQ(marks[0].rect.top, (12 - 9) / 2);
    EXPECT_EQ(marks[1].rect.top, 24 + 1);
    EXPECT_EQ(f.tree->drawnLines, 4);
}

TEST(SectionTreeLayout, IndentationThatDoesNotFitIsDropped) {
    // Level 2 wants 26 pixels in an area 26 wide: the line starts at the left edge.
    Fixture f({5, 0, 31, 100}, {{kGenesis, 0xC1, 1, "G"}, {Lesson(kNoah), 0x81, 2, "N"}});
    ASSERT_EQ(f.status, kTreeOk);
    EXPECT_EQ(f.tree->lines[0].x, 5 + 13);
    EXPECT_EQ(f.tree->lines[1].x, 5);
}

TEST(SectionTreeLayout, NarrowAreaStillMovesOn) {
    // Not one character fits: one is taken per line rather than looping.
    Fixture f({0, 0, 16, 100}, {{kGenesis, 0x81, 1, "abc"}});
    ASSERT_EQ(f.status, kTreeOk);
    EXPECT_EQ(f.Shown(), (Labels{"a", "b", "c"}));
}

TEST(SectionTreeLayout, RefusedRecords) {
    struct Case {
        const char* name;
        std::vector<IndexRecord> records;
        int status;
    } cases[] = {
        {"empty list", {}, kTreeRefused},
        {"empty first label",
         {{kGenesis, 0x8C, 1, ""}, {kExodus, 0x8C, 1, "Exodus"}},
         kTreeRefused},
    };
    for (const Case& c : cases) {
        Fixture f({0, 0, 200, 100}, c.records);
        EXPECT_EQ(f.status, c.status) << c.name;
        EXPECT_EQ(HitTestTree(f.tree.get(), 20, 5), 0) << c.name;
        f.surface.ops.clear();
        DrawTree(f.tree.get(), true);
        EXPECT_TRUE(f.surface.ops.empty()) << c.name;
    }
    Fixture none;
    EXPECT_EQ(LayoutTree(none.tree.get(), nullptr), kTreeNoRecords);
    LessonText cut = Buffer({{kGenesis, 0x8C, 1, "Genesis"}});
    cut.size = 6;  // the label's 0 byte lies beyond the buffer
    Fixture f2;
    EXPECT_EQ(LayoutTree(f2.tree.get(), &cut), kTreeRefused);
}

TEST(SectionTreeToggle, OpensDirectChildrenAndClosesTheSubtree) {
    Fixture f;
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    EXPECT_TRUE(f.Open("Genesis"));
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Chapters", "Noah", "Exodus"}));
    EXPECT_EQ(ToggleBranch(f.tree.get(), f.LineOf("Chapters")), -(kChapters & kNodeIdMask));
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Chapters", "Creation", "Fifth",
                                 "Noah", "Exodus"}));
    EXPECT_EQ(f.tree->shownLines, 8);

    // Closing hides the whole subtree; opening again shows the direct children only, and
    // Chapters keeps its open mark.
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Exodus"}));
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Chapters", "Noah", "Exodus"}));
    EXPECT_TRUE(f.Open("Chapters"));
    EXPECT_EQ(f.tree->shownLines, 6);
}

TEST(SectionTreeToggle, ChildlessBranchAndWrappedLabels) {
    // A branch with no children (the bookmark head when no bookmark has an index node) closes
    // without touching the nodes after it.
    Fixture f({0, 0, 200, 100}, {{kBookmarks, 0xC1, 1, "Bookmarks"},
                                 {kGenesis, 0x8C, 1, "Genesis"},
                                 {Lesson(kNoah), 0x01, 2, "Noah"}});
    ToggleBranch(f.tree.get(), f.LineOf("Bookmarks"));
    EXPECT_FALSE(f.Open("Bookmarks"));
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Genesis"}));

    // A wrapped branch opens and closes from either of its lines, keeps both lines shown,
    // and its mark follows.
    Fixture w({0, 0, 100, 200},
              {{kGenesis, 0x81, 1, "Chapters one to ten"}, {Lesson(kNoah), 0x01, 2, "Noah"}});
    ToggleBranch(w.tree.get(), w.LineOf("to ten"));
    EXPECT_EQ(w.Shown(), (Labels{"Chapters one", "to ten", "Noah"}));
    EXPECT_TRUE(w.Open("Chapters one"));
    ToggleBranch(w.tree.get(), w.LineOf("Chapters one"));
    EXPECT_EQ(w.Shown(), (Labels{"Chapters one", "to ten"}));
    EXPECT_FALSE(w.Open("Chapters one"));
    EXPECT_FALSE(w.Open("to ten"));
}

TEST(SectionTreeHit, AreasOfLessonsAndBranches) {
    Fixture f({0, 0, 200, 300});
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    // Shown: Bookmarks(12) Fifth(12) Genesis(20) Chapters(12) Noah(12) Exodus(20).
    const int32_t noahY = 12 + 12 + 20 + 12 + 6;
    const TreeLine noah = f.tree->lines[f.LineOf("Noah")];  // x 26, width 24
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t result;
    } cases[] = {
        {"lesson label", 30, noahY, kNoah},
        {"lesson mark", noah.x - 13, noahY, kNoah},
        {"lesson text end", noah.x + noah.width, noahY, kNoah},
        {"right of the label's end", noah.x + noah.width + 1, noahY, 0},
        {"left of a lesson's mark", noah.x - 14, noahY, 0},
        {"lesson in the bookmark branch", 40, 12 + 6, kTishrei5},
        {"outside the area", 201, 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitTestTree(f.tree.get(), c.x, c.y), c.result) << c.name;
    }
    EXPECT_EQ(f.tree->shownLines, 6);

    // A branch opens from its label, its mark or left of its mark.
    const int32_t chaptersY = 12 + 12 + 20 + 6;
    EXPECT_EQ(HitTestTree(f.tree.get(), 60, chaptersY), -(kChapters & kNodeIdMask));
    EXPECT_TRUE(f.Open("Chapters"));
    EXPECT_EQ(HitTestTree(f.tree.get(), 26 - 13, chaptersY), -(kChapters & kNodeIdMask));
    EXPECT_FALSE(f.Open("Chapters"));
    EXPECT_EQ(HitTestTree(f.tree.get(), 2, chaptersY), -(kChapters & kNodeIdMask));
    EXPECT_TRUE(f.Open("Chapters"));
    // Right of a branch's label: nothing.
    EXPECT_EQ(HitTestTree(f.tree.get(), 150, chaptersY), 0);
    EXPECT_TRUE(f.Open("Chapters"));

    // Below the last line: NoHit; on the area's bottom edge too when nothing reaches it.
    EXPECT_EQ(HitTestTree(f.tree.get(), 30, 299), NoHit);
    EXPECT_EQ(HitTestTree(f.tree.get(), 30, 300), NoHit);
}

TEST(SectionTreeReveal, SectionLessonAndBookmarkedLesson) {
    Fixture f;
    RevealLesson(f.tree.get(), kCreation);
    EXPECT_EQ(f.Shown(),
              (Labels{"Bookmarks", "Fifth", "Genesis", "Chapters", "Creation", "Fifth", "Exodus"}));
    // The branches on the path keep their closed marks.
    EXPECT_FALSE(f.Open("Genesis"));
    EXPECT_FALSE(f.Open("Chapters"));
    EXPECT_EQ(f.tree->shownLines, 7);

    // A bookmarked lesson is found in the shown bookmark branch first: the index stays closed.
    Fixture b;
    RevealLesson(b.tree.get(), kTishrei5);
    EXPECT_EQ(b.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Exodus"}));
    // A day with no node of its own changes nothing.
    RevealLesson(b.tree.get(), 0x0A0A);
    EXPECT_EQ(b.tree->shownLines, 4);
}

TEST(SectionTreeScroll, LimitsAndMaxTop) {
    // Area 50 high: the last shown lines Sinai, Exodus and Noah fit (44 pixels); the hidden
    // line before them (12) does not, which ends the count.
    Fixture f({0, 0, 200, 50});
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    ToggleBranch(f.tree.get(), f.LineOf("Exodus"));
    EXPECT_EQ(f.tree->shownLines, 7);
    EXPECT_EQ(f.tree->maxTopLine, 4);
    struct Step {
        int32_t delta;
        uint16_t top;
        bool drawn;
    } steps[] = {{-1, 0, false}, {2, 2, true}, {10, 4, true}, {1, 4, false}, {-10, 0, true}};
    for (const Step& s : steps) {
        f.surface.ops.clear();
        ScrollTree(f.tree.get(), s.delta);
        EXPECT_EQ(f.tree->topLine, s.top) << s.delta;
        EXPECT_EQ(!f.surface.ops.empty(), s.drawn) << s.delta;
    }
    // Hit-testing follows the top line.
    ScrollTree(f.tree.get(), 4);
    EXPECT_EQ(HitTestTree(f.tree.get(), 30, 6), kNoah);
}

TEST(SectionTreeResize, OpenNodesSurviveANewLayout) {
    Fixture f({0, 0, 200, 300});
    ToggleBranch(f.tree.get(), f.LineOf("Genesis"));
    ToggleBranch(f.tree.get(), f.LineOf("Chapters"));
    ToggleBranch(f.tree.get(), f.LineOf("Bookmarks"));  // closed by the user
    const Labels before = f.Shown();
    std::vector<OpenNode> saved = SaveOpenNodes(f.tree.get());
    ASSERT_EQ(saved.size(), before.size());
    EXPECT_EQ(saved.front().node, kBookmarks);
    EXPECT_EQ(saved.front().open, 0);

    // A narrower area: "Chapters" (8 characters, 48 pixels) no longer fits beside its indent.
    ASSERT_EQ(SetTreeSize(f.tree.get(), 70, 300), kTreeOk);
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Exodus"}));  // from the styles
    RestoreOpenNodes(f.tree.get(), saved);
    EXPECT_TRUE(f.Open("Genesis"));
    EXPECT_TRUE(f.Open("Chapter"));
    EXPECT_TRUE(f.Open("s"));
    EXPECT_TRUE(f.Open("Bookmarks"));  // it starts open in its record
    // Wrapped nodes come back with all their lines.
    EXPECT_EQ(f.Shown(), (Labels{"Bookmarks", "Fifth", "Genesis", "Chapter", "s", "Creat", "ion",
                                 "Fifth", "Noah", "Exodus"}));
    EXPECT_EQ(f.tree->shownLines, 10);
    EXPECT_TRUE(SaveOpenNodes(nullptr).empty());
}

TEST(SectionTreeLifetime, FontsAreReleased) {
    Fixture f;
    DrawTree(f.tree.get(), true);
    EXPECT_GT(f.surface.LiveFontCount(), 0);
    DestroyTree(f.tree);
    EXPECT_EQ(f.surface.LiveFontCount(), 0);
    EXPECT_EQ(f.tree, nullptr);
}

TEST(TreeMarks, BoxesWithPlusAndMinusAPageAndTheAboutPicture) {
    ClearResources();
    AddUiResources();
    auto pixel = [](const MonoBitmap& b, int x, int y) {
        return (b.bits[y * b.stride + x / 8] >> (7 - x % 8)) & 1;
    };
    MonoBitmap marks[3];
    const uint16_t ids[3] = {kBitmapTreeClosed, kBitmapTreeOpen, kBitmapTreeLesson};
    for (int i = 0; i < 3; ++i) {
        ResourceBlock block;
        ASSERT_TRUE(FindResource(ResourceType::Bitmap, ids[i], &block));
        ASSERT_TRUE(DecodeMonoBitmap(block, &marks[i]));
        EXPECT_EQ(marks[i].width, 9);
        EXPECT_EQ(marks[i].height, 9);
    }
    for (int i = 0; i < 2; ++i) {  // a closed frame around the box
        for (int k = 0; k < 9; ++k) {
            EXPECT_TRUE(pixel(marks[i], k, 0) && pixel(marks[i], k, 8) && pixel(marks[i], 0, k) &&
                        pixel(marks[i], 8, k));
        }
        EXPECT_TRUE(pixel(marks[i], 4, 4));  // the bar
    }
    EXPECT_TRUE(pixel(marks[0], 4, 2));   // the plus's upright
    EXPECT_FALSE(pixel(marks[1], 4, 2));  // the minus has none
    EXPECT_FALSE(pixel(marks[2], 8, 0));  // the page's folded corner

    ResourceBlock block;
    MonoBitmap picture;
    ASSERT_TRUE(FindResource(ResourceType::Bitmap, kBitmapAboutPicture, &block));
    ASSERT_TRUE(DecodeMonoBitmap(block, &picture));
    EXPECT_EQ(picture.width, 59);
    EXPECT_EQ(picture.height, 74);
    EXPECT_EQ(block.size, 4u + 8u * 74u);
    ClearResources();
}

TEST(SectionTreeTheme, GroundAndLabelsFollowTheTheme) {
    ApplyTheme(Theme::Dark, false);
    Fixture f;
    ASSERT_EQ(f.status, kTreeOk);
    f.surface.ops.clear();
    DrawTree(f.tree.get(), true);
    ApplyTheme(Theme::Light, false);
    const Palette& p = PaletteOf(Theme::Dark, false);
    ASSERT_FALSE(f.surface.ops.empty());
    EXPECT_EQ(f.surface.ops[0].kind, DrawOpKind::Fill);
    EXPECT_EQ(f.surface.ops[0].colour, p.page);
    int labels = 0;
    for (const DrawOp& op : f.surface.ops) {
        if (op.kind != DrawOpKind::TextAt && op.kind != DrawOpKind::TextCentred) continue;
        ++labels;
        EXPECT_TRUE(op.colour == p.text || op.colour == p.heading) << "label on dark";
        EXPECT_EQ(op.background, p.page);
    }
    EXPECT_GT(labels, 0);
    EXPECT_EQ(f.surface.BackgroundColour(), kWhite) << "the surface's colours come back";
}

TEST(SectionTreeHighlight, DrawnInTheThemesMarkColoursAcrossTheArea) {
    ApplyTheme(Theme::Dark, false);
    Fixture f;
    ASSERT_EQ(f.status, kTreeOk);
    HighlightNode(f.tree.get(), f.LineOf("Exodus"));
    f.surface.ops.clear();
    DrawTree(f.tree.get(), true);
    ApplyTheme(Theme::Light, false);
    const Palette& p = PaletteOf(Theme::Dark, false);
    int lit = 0;
    bool band = false;
    for (const DrawOp& op : f.surface.ops) {
        if (op.kind == DrawOpKind::Fill && op.colour == p.markBack) {
            band = true;
            EXPECT_EQ(op.rect.right, 200) << "to the area's right edge";
        }
        if (op.kind != DrawOpKind::TextAt && op.kind != DrawOpKind::TextCentred) continue;
        if (op.background == p.markBack) {
            ++lit;
            EXPECT_EQ(op.colour, p.markText);
        } else {
            EXPECT_EQ(op.background, p.page);
        }
    }
    EXPECT_TRUE(band);
    EXPECT_EQ(lit, 1) << "only the highlighted label";
    EXPECT_EQ(f.surface.BackgroundColour(), kWhite);
}

TEST(SectionTreeHighlight, WalksHundredsOfEntriesKeepingTheHighlightInView) {
    std::vector<IndexRecord> records = {{0xBFFE, 0xCC, 1, "Book"}};
    for (uint16_t i = 1; i <= 800; ++i) {
        records.push_back({Lesson(i), 0x81, 2, "Lesson " + std::to_string(i)});
    }
    Fixture f({0, 0, 200, 100}, records);
    ASSERT_EQ(f.status, kTreeOk);
    SectionTree& t = *f.tree;
    HighlightNode(&t, 0);
    int moves = 0;
    while (MoveHighlight(&t, +1)) ++moves;
    EXPECT_EQ(moves, 800);
    EXPECT_EQ(t.lines[HighlightLine(&t)].node, Lesson(800));
    EXPECT_EQ(t.topLine, t.maxTopLine);
    // Back up past the page: the highlighted line becomes the top line.
    for (int i = 0; i < 20; ++i) MoveHighlight(&t, -1);
    EXPECT_EQ(t.lines[HighlightLine(&t)].node, Lesson(780));
    EXPECT_EQ(t.topLine, 780);
    // A new layout keeps the node, found by its place.
    SetTreeSize(&t, 150, 100);
    EXPECT_EQ(t.lines[HighlightLine(&t)].node, Lesson(780));
}
