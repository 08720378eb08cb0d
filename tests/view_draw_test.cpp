// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Drawing the laid-out view, the search mark, row scrolling, the scroll bar and taps, checked
// on the recording surface.
#include "textview/view_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/recording_window_host.h"
#include "state/reader_state.h"
#include "tests/view_fixture.h"

namespace {

// Picks the text operations out of the recording, in the order drawn. They are copies, so they
// outlast a later clear of surface.ops.
std::vector<DrawOp> TextOps(const RecordingSurface& surface) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : surface.ops) {
        if (op.kind == DrawOpKind::TextCentred) out.push_back(op);
    }
    return out;
}

// Keeps the process-wide settings and view of one test apart from the next.
class ViewDrawTest : public ::testing::Test {
protected:
    void SetUp() override { ResetReaderState(); }
    // Runs after the test's own locals are gone. A test that hangs gReader.view on a host of its
    // own therefore destroys the view itself, and this call then finds none left.
    void TearDown() override {
        DestroyView(gReader.view);
        ResetReaderState();
    }
};
// Builds n short paragraphs, "r0", "r1" and so on. The default style 0x01 puts no blank row after
// a line, so row numbers equal line numbers; style 0x81 does add one.
TextBuilder Lines(int n, uint8_t style = 0x01) {
    TextBuilder b;
    for (int i = 0; i < n; ++i) b.Add(style, 0, "r" + std::to_string(i));
    return b;
}

}  // namespace

// The area is 100 pixels high and a row 12, so eight rows take 96 and the last 4 pixels stay
// empty.
TEST_F(ViewDrawTest, DrawsTheRowsThatFitAndCountsThem) {
    ViewFixture f(Rect{0, 26, 240, 126});
    ASSERT_EQ(f.Layout(Lines(20)), ViewStatus::Ok);
    ASSERT_EQ(DrawView(f.view.get(), Background::Erase), ViewStatus::Ok);
    EXPECT_EQ(f.view->drawnRows, 8);
    // The default step is one less than the rows drawn, so the last row on the page comes back as
    // the first of the next. Mode 2 steps by half, 4 of 8.
    EXPECT_EQ(PageStep(PageStepMode(kDefaultFlags), f.view->drawnRows), 7);
    EXPECT_EQ(PageStep(2, f.view->drawnRows), 4);
    EXPECT_EQ(PageStep(4, 9), 4);
    EXPECT_EQ(PageStep(7, 9), 8);

    ASSERT_FALSE(f.surface.ops.empty());
    const DrawOp& erase = f.surface.ops.front();
    EXPECT_EQ(erase.kind, DrawOpKind::Fill);
    // The erase covers the whole area, with the 4 pixels below the last row that no text reaches.
    EXPECT_EQ(erase.rect, (Rect{0, 26, 240, 126}));
    EXPECT_EQ(erase.colour, kWhite);
    std::vector<DrawOp> texts = TextOps(f.surface);
    ASSERT_EQ(texts.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        // One digit is enough for rows 0 to 7; this way of making the text would not do for row
        // 10.
        EXPECT_EQ(texts[i].text, u"r" + std::u16string(1, char16_t(u'0' + i)));
        // Two characters of 6 pixels make the width of 12. Row 7 runs from 110 to 122, inside the
        // bottom edge at 126.
        EXPECT_EQ(texts[i].rect, (Rect{0, 26 + 12 * i, 12, 38 + 12 * i}));
        EXPECT_EQ(texts[i].mode, BackgroundMode::Opaque);
    }

    // The recording only grows, so it is emptied to let front() show the first operation of the
    // second drawing.
    f.surface.ops.clear();
    ASSERT_EQ(DrawView(f.view.get(), Background::Keep), ViewStatus::Ok);
    EXPECT_EQ(f.surface.ops.front().kind, DrawOpKind::TextCentred) << "no erase asked";
}

TEST_F(ViewDrawTest, BlankRowsInDrawing) {
    // The last line drawn has a blank row that does not fit: it is counted all the same.
    {
        ViewFixture f;
        TextBuilder b = Lines(7);
        b.Add(0x81, 0, "last");
        b.Add(0x01, 0, "after");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        DrawView(f.view.get(), Background::Erase);
        // Seven plain rows, "last" and its blank row make 9, though eight fit. "after" would start
        // a row later still and is not drawn, which leaves 8 texts.
        EXPECT_EQ(f.view->drawnRows, 9);
        EXPECT_EQ(TextOps(f.surface).size(), 8u);
    }
    // A top row that is a blank row: drawing starts with the next line, one row lower.
    {
        ViewFixture f;
        TextBuilder b;
        b.Add(0x81, 0, "aa");
        b.Add(0x81, 0, "bb");
        b.Add(0x81, 0, "cc");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        // The rows are aa, blank, bb, blank, cc, so row 1 is the blank one after "aa". "bb" in row
        // 2 lands at (2 - 1) * 12 = 12 and "cc" in row 4 at 36.
        f.view->topRow = 1;
        DrawView(f.view.get(), Background::Erase);
        std::vector<DrawOp> texts = TextOps(f.surface);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].text, u"bb");
        EXPECT_EQ(texts[0].rect.top, 12);
        EXPECT_EQ(texts[1].text, u"cc");
        EXPECT_EQ(texts[1].rect.top, 36);
        // "cc" ends at pixel 48, four rows down, but the count is 3: the blank row at the top is
        // not part of it.
        EXPECT_EQ(f.view->drawnRows, 3);
    }
}

TEST_F(ViewDrawTest, HeadingIsBlueAndBodyBlackWithTheirFonts) {
    ViewFixture f;
    TextBuilder b;
    b.Add(0xCC, 0, "Title");
    b.Add(0x81, 0, "body");
    b.Add(0x89, 0, "bold");
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    // Taken after the layout, so the comparison at the end tells only what DrawView did to the
    // selected font.
    const FontHandle before = f.surface.SelectedFont();
    DrawView(f.view.get(), Background::Erase);
    std::vector<DrawOp> texts = TextOps(f.surface);
    ASSERT_EQ(texts.size(), 3u);
    // Heading and bold text share the weight 700; the colour is what sets them apart here, and
    // style 0x89 stays black like the body.
    EXPECT_EQ(texts[0].colour, kHeadingColour);
    EXPECT_EQ(f.surface.RequestOf(texts[0].font)->weight, 700);
    EXPECT_EQ(f.surface.RequestOf(texts[0].font)->pixelHeight, 20);
    EXPECT_EQ(texts[1].colour, kBlack);
    EXPECT_EQ(f.surface.RequestOf(texts[1].font)->weight, 400);
    EXPECT_EQ(texts[2].colour, kBlack);
    EXPECT_EQ(f.surface.RequestOf(texts[2].font)->weight, 700);
    EXPECT_EQ(f.surface.SelectedFont(), before) << "font selected back";
    EXPECT_EQ(f.surface.TextColour(), kBlack) << "colour set back";
}

TEST_F(ViewDrawTest, DrawsRulesAndLabels) {
    ViewFixture f(Rect{0, 0, 228, 100});
    f.surface.SetMetricsRule(UniformRule(12, 6, 11));
    TextBuilder b;
    b.Add(0x01, 64, "12 text");
    b.Add(0xC7, 197, "");
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    DrawView(f.view.get(), Background::Erase);
    std::vector<DrawOp> texts = TextOps(f.surface);
    // The label "12" and the text after it are separate operations, while the rule is a fill and
    // so not among them.
    ASSERT_EQ(texts.size(), 2u);
    // The label column is 11 pixels: only one of the label's two characters fits in it.
    EXPECT_EQ(texts[0].text, u"1");
    EXPECT_EQ(texts[0].rect, (Rect{0, 0, 6, 12}));
    EXPECT_EQ(texts[1].text, u"text");
    // The text starts where the label column ends, at 11, and its four characters of 6 pixels
    // reach to 35.
    EXPECT_EQ(texts[1].rect, (Rect{11, 0, 35, 12}));
    const DrawOp& rule = f.surface.ops.back();
    EXPECT_EQ(rule.kind, DrawOpKind::Fill);
    EXPECT_EQ(rule.colour, kBlack);
    // The rule's row runs from 12 to 24, and the line of one pixel lies at its middle, 18. It
    // stops 30 pixels short of each side: 228 - 30 = 198.
    EXPECT_EQ(rule.rect, (Rect{30, 18, 198, 19}));
}

TEST_F(ViewDrawTest, MarksWithinALineAndAcrossTwo) {
    {
        ViewFixture f;
        TextBuilder b;
        uint16_t at = b.Add(0x01, 0, "hello world");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        // Marks are byte offsets into the lesson, from the first marked byte to one past the last.
        // Add returns the offset of the paragraph's first character, so + 6 is the "w" and + 11 is
        // just after the "d".
        f.view->markStart = at + 6;
        f.view->markEnd = at + 11;
        ASSERT_EQ(DrawView(f.view.get(), Background::Erase), ViewStatus::Ok);
        std::vector<DrawOp> texts = TextOps(f.surface);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].text, u"world");
        // Six characters come before the mark and eleven up to its end, so it runs from 6 * 6 = 36
        // to 11 * 6 = 66.
        EXPECT_EQ(texts[1].rect, (Rect{36, 0, 66, 12}));
        EXPECT_EQ(texts[1].colour, kMarkTextColour);
        EXPECT_EQ(texts[1].background, kMarkBackColour);
        // The mark's colours must not stay selected, or whatever is drawn next on this surface
        // would take them.
        EXPECT_EQ(f.surface.TextColour(), kBlack);
        EXPECT_EQ(f.surface.BackgroundColour(), kWhite);
    }
    {
        // At 30 pixels a line holds five characters, so the text breaks at the space into "aaaa"
        // and "bbbb".
        ViewFixture f(Rect{0, 0, 30, 100});
        TextBuilder b;
        uint16_t at = b.Add(0x01, 0, "aaaa bbbb");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        ASSERT_EQ(f.view->lineCount, 2);
        // The marked bytes are "aa bb", offsets 2 to 6 of the text, which lie on both lines. Each
        // line gets its own piece: the first from x 12 to 24, the second from the left edge.
        f.view->markStart = at + 2;
        f.view->markEnd = at + 7;
        DrawView(f.view.get(), Background::Erase);
        std::vector<DrawOp> marked;
        for (const DrawOp& op : TextOps(f.surface)) {
            // The ordinary text is recorded as the same kind of operation, so the background
            // colour is used to pick out the marks.
            if (op.background == kMarkBackColour) marked.push_back(op);
        }
        ASSERT_EQ(marked.size(), 2u);
        EXPECT_EQ(marked[0].text, u"aa");
        EXPECT_EQ(marked[0].rect, (Rect{12, 0, 24, 12}));
        EXPECT_EQ(marked[1].text, u"bb");
        EXPECT_EQ(marked[1].rect, (Rect{0, 12, 12, 24}));
    }
}

TEST_F(ViewDrawTest, NothingToDrawWithoutText) {
    ViewFixture f;
    // The fixture has a view, but nothing has been laid out in it; that is answered with the same
    // status as a null view.
    EXPECT_EQ(DrawView(f.view.get(), Background::Erase), ViewStatus::NoView);
    EXPECT_EQ(DrawMarks(f.view.get()), ViewStatus::NoView);
    EXPECT_EQ(DrawView(nullptr, Background::Erase), ViewStatus::NoView);
    EXPECT_TRUE(f.surface.ops.empty()) << "not even the erase";
}

TEST_F(ViewDrawTest, ScrollLimits) {
    ViewFixture f;
    ASSERT_EQ(f.Layout(Lines(30)), ViewStatus::Ok);
    // 30 rows less the 8 that fit.
    ASSERT_EQ(f.view->maxTopRow, 22);
    f.view->topRow = 21;
    // The step is worked out from drawnRows, so the view has to be drawn before PageStep is asked.
    DrawView(f.view.get(), Background::Erase);
    const int32_t step = PageStep(PageStepMode(kDefaultFlags), f.view->drawnRows);
    ASSERT_EQ(step, 7);

    // Row 21 is still before maxTopRow, so the move is allowed, and 28 is kept because it is below
    // the 30 rows of the text. Only rows 28 and 29 are left to draw.
    EXPECT_EQ(ScrollBy(f.view.get(), step), ViewStatus::Ok);
    EXPECT_EQ(f.view->topRow, 28) << "maxTopRow + 6: the last page may end the text early";
    EXPECT_EQ(f.view->drawnRows, 2);
    f.surface.ops.clear();
    EXPECT_EQ(ScrollBy(f.view.get(), step), ViewStatus::NothingMoved)
        << "forward from beyond maxTopRow is refused";
    EXPECT_EQ(ScrollBy(f.view.get(), 0), ViewStatus::NothingMoved);
    EXPECT_EQ(f.view->topRow, 28);
    EXPECT_TRUE(f.surface.ops.empty());
    EXPECT_EQ(ScrollBy(f.view.get(), -f.view->topRow), ViewStatus::Ok) << "Home";
    EXPECT_EQ(f.view->topRow, 0);

    f.view->topRow = 20;
    // 20 + 50 = 70 lies past the last row, and only then is the target brought back to maxTopRow.
    EXPECT_EQ(ScrollBy(f.view.get(), 50), ViewStatus::Ok);
    EXPECT_EQ(f.view->topRow, 22) << "a move past rowCount lands on maxTopRow";

    f.view->topRow = 3;
    f.surface.ops.clear();
    // A move back past the start stops at row 0 and still counts as a move, because the top row
    // changed. The same call made at row 0 changes nothing and must not draw.
    EXPECT_EQ(ScrollBy(f.view.get(), -5), ViewStatus::Ok);
    EXPECT_EQ(f.view->topRow, 0);
    EXPECT_FALSE(f.surface.ops.empty());
    f.surface.ops.clear();
    EXPECT_EQ(ScrollBy(f.view.get(), -5), ViewStatus::NothingMoved);
    EXPECT_TRUE(f.surface.ops.empty());

    // A saved position past the end of this text is pulled back when drawn.
    f.view->topRow = 100;
    DrawView(f.view.get(), Background::Erase);
    EXPECT_EQ(f.view->topRow, 22);
    EXPECT_EQ(ScrollBy(nullptr, 1), ViewStatus::NoView);
}

TEST_F(ViewDrawTest, ScrollToOffsetFindsTheLine) {
    ViewFixture f;
    TextBuilder b;
    std::vector<uint16_t> at;
    for (int i = 0; i < 30; ++i) at.push_back(b.Add(i == 2 ? 0x81 : 0x01, 0, "line"));
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    ASSERT_EQ(f.view->rowCount, 31);
    EXPECT_TRUE(ScrollToOffset(f.view.get(), at[5] + 2));
    EXPECT_EQ(f.view->topRow, 6) << "the blank row after line 2 counts";
    // The word has four characters, so + 4 is the byte just after the last line's text, and it
    // still belongs to that line. The line's row is past maxTopRow, and the view stops there.
    EXPECT_TRUE(ScrollToOffset(f.view.get(), at[29] + 4));
    EXPECT_EQ(f.view->topRow, f.view->maxTopRow);
    f.view->topRow = 4;
    EXPECT_FALSE(ScrollToOffset(f.view.get(), 0)) << "a style byte: no line holds it";
    EXPECT_EQ(f.view->topRow, 4);
    EXPECT_TRUE(f.surface.ops.empty()) << "the caller redraws";
}

TEST_F(ViewDrawTest, TapsPageByHalvesAndGutter) {
    // The flags and tap position to try, then what TapPage should return and the top row it should
    // leave.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t x;
        int32_t y;
        bool taken;
        uint16_t topRow;
    };
    // The default flags use upper and lower halves; d uses left and right.
    const uint32_t vertical = kDefaultFlags;
    // Clearing this one flag switches to left and right halves and leaves the other defaults
    // alone.
    const uint32_t d = kDefaultFlags & ~FlagTapVertical;
    // The old mode bits are cleared first; without that, the 2 would be mixed with the default
    // mode by the or.
    const uint32_t halfStep = (d & ~TapStepModeMask) | (2u << TapStepModeShift);
    // Area: left 10, top 20, 220 x 100; gutter 4; starting at row 8 with 8 rows drawn.
    const Case cases[] = {
        {"left half pages back", d, 50, 60, true, 1},
        {"right half pages forward", d, 200, 60, true, 15},
        {"the middle belongs to the second half", d, 120, 60, true, 15},
        {"gutter left of the area is inside", d, 6, 60, true, 1},
        {"left of the gutter is outside", d, 5, 60, false, 8},
        {"gutter right of the area is inside", d, 234, 60, true, 15},
        {"gutter above the area is inside", d, 200, 16, true, 15},
        {"no gutter below the area", d, 200, 121, false, 8},
        {"the bottom edge is inside", d, 200, 120, true, 15},
        {"tap scrolling off", d & ~FlagTapScroll, 200, 60, false, 8},
        {"vertical: upper half pages back", vertical, 200, 30, true, 1},
        {"vertical: lower half pages forward", vertical, 50, 100, true, 15},
        {"tap step mode 2 pages half", halfStep, 200, 60, true, 12},
    };
    // From row 8 with eight rows drawn, the default step of 7 leads to 1 or 15 and the half step
    // to 12. The vertical cases tap on the side that would page the other way under left and right
    // halves, which shows that x no longer decides.
    for (const Case& c : cases) {
        gReader.settings.flags = c.flags;
        gReader.device.surroundingGutter = 4;
        // A new host for each case, so its list of scroll calls starts empty and can be checked
        // for exactly one call.
        RecordingWindowHost host;
        auto* surface = host.OwnSurface();
        surface->SetMetricsRule(UniformRule(12, 6));
        Rect area{10, 20, 230, 120};
        gReader.view = CreateView(surface, &area, FontChoice{}, 100);
        TextBuilder b = Lines(30);
        LessonText text = b.Build();
        ASSERT_EQ(LayoutText(gReader.view.get(), &text, OldText::Release), ViewStatus::Ok);
        gReader.view->topRow = 8;
        // TapPage takes its step from drawnRows, so without this drawing the expected rows would
        // not hold.
        DrawView(gReader.view.get(), Background::Erase);
        ASSERT_EQ(gReader.view->drawnRows, 8);

        EXPECT_EQ(TapPage(&host, gReader.view.get(), c.x, c.y), c.taken) << c.name;
        EXPECT_EQ(gReader.view->topRow, c.topRow) << c.name;
        if (c.taken) {
            // A tap that is taken also moves the scroll bar, once, to the new top row; a tap that
            // is refused must not touch it.
            ASSERT_EQ(host.scrollCalls.size(), 1u) << c.name;
            EXPECT_EQ(host.scrollBar.max, gReader.view->maxTopRow) << c.name;
            EXPECT_EQ(host.scrollBar.pos, c.topRow) << c.name;
        } else {
            EXPECT_TRUE(host.scrollCalls.empty()) << c.name;
        }
        // The host and its surface go at the end of each pass, so the view that draws on them has
        // to go first.
        DestroyView(gReader.view);
    }
}

TEST_F(ViewDrawTest, ScrollBarFollowsTheViewOnlyWhenShown) {
    RecordingWindowHost host;
    Rect area{0, 0, 240, 100};
    gReader.view = CreateView(host.OwnSurface(), &area, FontChoice{}, 100);
    LessonText text = Lines(30).Build();
    ASSERT_EQ(LayoutText(gReader.view.get(), &text, OldText::Release), ViewStatus::Ok);
    gReader.view->topRow = 5;
    // UpdateScrollBar is given the host alone and takes the view and the flags from gReader, so
    // the test has to set the view there.
    UpdateScrollBar(&host);
    ASSERT_EQ(host.scrollCalls.size(), 1u);
    // Range and position go in one call, so the bar is redrawn once and not twice.
    EXPECT_EQ(host.scrollCalls[0].mask, kScrollRange | kScrollPos);
    EXPECT_EQ(host.scrollBar.min, 0);
    EXPECT_EQ(host.scrollBar.max, 22);
    EXPECT_EQ(host.scrollBar.pos, 5);
    EXPECT_EQ(host.scrollRedraws, 1);

    gReader.settings.flags &= ~FlagScrollBar;
    UpdateScrollBar(&host);
    // Still the one call from before: with the flag cleared the host is left alone.
    EXPECT_EQ(host.scrollCalls.size(), 1u);
    UpdateScrollBar(nullptr);
    DestroyView(gReader.view);  // before the host and its surface go
}
