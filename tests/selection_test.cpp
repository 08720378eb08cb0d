// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The view's selection on a small lesson with uniform metrics: where each character is drawn and
// which one a point falls on, the first verse on screen, verse steps across a chapter's end,
// scrolling the selection into view, and the quote of what is selected.
#include "textview/selection.h"

#include <gtest/gtest.h>

#include <string>

#include "clipboard/clipboard_copy.h"
#include "textview/text_window.h"
#include "view_fixture.h"

namespace {

// 240 x 60 pixels: 40 characters of 6 pixels a line, five rows of 12. A labelled verse's label
// column is two characters wide (12 pixels), its text starts at x = 12.
struct Lesson {
    ViewFixture f{Rect{0, 0, 240, 60}};
    uint16_t range = 0, heading1 = 0, v30 = 0, v31 = 0, heading2 = 0, v1 = 0, v1more = 0, v2 = 0;

    Lesson() {
        TextBuilder b;
        range = b.Add(0x02, 0,
                      "Genesis 1:30\x96"
                      "2:2");
        heading1 = b.Add(0xCC, 0, "Genesis 1");
        b.Add(0x41, 0,
              "Verses 30\x96"
              "31");
        // Two lines: 38 characters of text room after the label.
        v30 = b.Add(0x01, 192, "30 To every beast of the earth, and to every bird of the sky");
        v31 = b.Add(0x01, 192, "31 God saw everything");
        heading2 = b.Add(0xCC, 0, "Genesis 2");
        b.Add(0x41, 0,
              "Verses 1\x96"
              "2");
        v1 = b.Add(0x01, 192, "1 The heavens");
        v1more = b.Add(0x01, 64, " and the earth");  // a further line of verse 1
        v2 = b.Add(0x01, 192, "2 On the seventh day");
        EXPECT_EQ(f.Layout(b), ViewStatus::Ok);
    }
    LessonView& view() { return *f.view; }
    // The verse span that starts at the paragraph of text offset `at`.
    static uint32_t Para(uint16_t at) { return at - 2u; }
    std::string Selected() {
        VerseRange r;
        return SelectedVerses(view(), &r) ? FormatReference(r, RefLanguage::English) : "none";
    }
};

int RowOf(const LessonView& v, uint16_t offset) { return RowOfOffset(v, offset); }

}  // namespace

TEST(Selection, CharacterBoxesAndPointsMeetOnTheDrawnLines) {
    Lesson l;
    LessonView& v = l.view();
    const int row = RowOf(v, l.v31);  // the verse's one line
    l.view().topRow = static_cast<uint16_t>(row - 1);
    const int32_t y = 12;  // the second shown row
    Rect box;
    // The label's "3", then the text's "G" after the label column and its third letter.
    ASSERT_TRUE(CharacterBox(v, l.v31, &box));
    EXPECT_EQ(box, (Rect{0, y, 6, y + 12}));
    ASSERT_TRUE(CharacterBox(v, l.v31 + 3, &box));
    EXPECT_EQ(box, (Rect{12, y, 18, y + 12}));
    ASSERT_TRUE(CharacterBox(v, l.v31 + 5, &box));
    EXPECT_EQ(box, (Rect{24, y, 30, y + 12}));
    // Not drawn: the style byte, the space between label and text, a line off the page.
    EXPECT_FALSE(CharacterBox(v, Lesson::Para(l.v31), &box));
    EXPECT_FALSE(CharacterBox(v, l.v31 + 2, &box));
    EXPECT_FALSE(CharacterBox(v, l.range, &box));

    struct Case {
        int32_t x, y;
        int32_t offset;
    };
    const Case cases[] = {
        {26, y + 5, l.v31 + 5},    // 2.33 characters in: before the third
        {28, y + 5, l.v31 + 6},    // 2.67: after it
        {2, y + 5, l.v31},         // on the label
        {10, y + 5, l.v31 + 2},    // at the label's end
        {239, y + 5, l.v31 + 21},  // right of the text: its end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OffsetAtPoint(v, c.x, c.y), c.offset) << c.x << "," << c.y;
    }
    // Below the last shown line: its end; above the first: its start.
    EXPECT_EQ(OffsetAtPoint(v, 100, -3), TopAnchor(v));
    EXPECT_GE(OffsetAtPoint(v, 100, 59), l.v31);
}

TEST(Selection, VerseStepsStartAtTheFirstWholeVerseAndCrossTheChapter) {
    Lesson l;
    LessonView& v = l.view();
    // The page opens on the second line of verse 30: 31 is the first verse shown whole.
    l.view().topRow = static_cast<uint16_t>(RowOf(v, l.v30) + 1);
    VerseSpan first;
    ASSERT_TRUE(FirstVerseOnScreen(v, &first));
    EXPECT_EQ(first.begin, Lesson::Para(l.v31));
    const char* expected[] = {"Genesis 1:31", "Genesis 1:31\u20132:1", "Genesis 1:31\u20132:2"};
    for (const char* e : expected) {
        EXPECT_TRUE(StepVerseSelection(v, 1));
        EXPECT_EQ(l.Selected(), e);
    }
    EXPECT_FALSE(StepVerseSelection(v, 1)) << "no verse after the last";
    EXPECT_EQ(l.Selected(), "Genesis 1:31\u20132:2");
    EXPECT_TRUE(StepVerseSelection(v, -1));
    EXPECT_TRUE(StepVerseSelection(v, -1));
    EXPECT_EQ(l.Selected(), "Genesis 1:31");
    EXPECT_TRUE(StepVerseSelection(v, -1));
    EXPECT_FALSE(HasSelection(v));
    EXPECT_FALSE(StepVerseSelection(v, -1));

    // A double-click's verse takes its further lines along; a heading is no verse.
    EXPECT_TRUE(SelectVerseAt(v, l.v1more + 3));
    EXPECT_EQ(SelectionOf(v).start, Lesson::Para(l.v1));
    EXPECT_EQ(SelectionOf(v).end, Lesson::Para(l.v2));
    EXPECT_FALSE(SelectVerseAt(v, l.heading2 + 1));
}

TEST(Selection, TheEndLastExtendedIsScrolledIntoView) {
    Lesson l;
    LessonView& v = l.view();
    ASSERT_TRUE(StepVerseSelection(v, 1));  // 30, the first verse
    while (StepVerseSelection(v, 1)) {
        if (ScrollSelectionIntoView(v)) break;
    }
    Rect box;
    EXPECT_TRUE(CharacterBox(v, SelectionOf(v).end - 2, &box)) << l.Selected();
    EXPECT_GT(v.topRow, 0);
    // Back up to the top verse: the page follows it up.
    while (SelectionOf(v).end > Lesson::Para(l.v31)) ASSERT_TRUE(StepVerseSelection(v, -1));
    SetSelection(v, SelectionOf(v).end, SelectionOf(v).start);  // extended backwards
    ScrollSelectionIntoView(v);
    EXPECT_TRUE(CharacterBox(v, l.v30, &box));
}

TEST(Selection, ANewTextClearsItAndANewLayoutKeepsIt) {
    Lesson l;
    LessonView& v = l.view();
    SetSelection(v, l.v31, l.v1);
    ASSERT_EQ(LayoutText(&v, &v.text, OldText::Keep), ViewStatus::Ok);
    EXPECT_EQ(SelectionOf(v).start, l.v31);
    TextBuilder other;
    other.Add(0x01, 0, "Another day");
    ASSERT_EQ(l.f.Layout(other), ViewStatus::Ok);
    EXPECT_FALSE(HasSelection(v));
    SetSelection(v, 3, 99999);
    EXPECT_LE(SelectionOf(v).end, v.text.size);
}

TEST(Selection, TheQuoteHoldsTheVersesWithTheirNumbersAndTheReference) {
    Lesson l;
    LessonView& v = l.view();
    // From inside verse 31 to inside verse 1's further line: both whole, the heading left out.
    SetSelection(v, l.v31 + 8, l.v1more + 4);
    EXPECT_EQ(QuoteSelection(v, -1),
              u"31 God saw everything\r\n1 The heavens\r\nand the earth\r\n"
              u"Genesis 1:31\u20132:1\r\n");
    // A heading alone is quoted as the characters selected.
    SetSelection(v, l.heading2, l.heading2 + 7);
    EXPECT_EQ(QuoteSelection(v, -1), u"Genesis");
    ClearSelection(v);
    EXPECT_EQ(QuoteSelection(v, -1), u"");
}
