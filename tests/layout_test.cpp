// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The layout engine: line breaking, labels and indents, rules, row counts, the last screenful,
// fonts per font key and the status values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/view_fixture.h"
#include "textview/lesson_view.h"

namespace {

// One expected row of the line table. start points at the label when the line has one, while
// length and width cover only the text after it: "1 text" is start 0, length 4, width 24. x is
// where that text begins, so it includes indent, label column and alignment.
struct LineWant {
    uint16_t start;  // relative to the first paragraph's text
    uint16_t length;
    uint16_t x;
    uint16_t labelWidth;
    uint16_t width;
};

// base is the text offset that TextBuilder::Add returned for the first paragraph, and it is added
// to each wanted start. Heights are compared with a fixed 12, so the helper suits only fixtures
// whose metrics give rows of 12 pixels.
void ExpectLines(const ViewFixture& f, uint16_t base, const std::vector<LineWant>& want,
                 const std::string& name) {
    std::vector<ViewLine> got = f.Lines();
    // A wrong count leaves only this helper, not the calling test, and it must do so before the
    // loop because got is indexed by the size of want.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(name + ", line " + std::to_string(i));
        EXPECT_EQ(got[i].start, base + want[i].start);
        EXPECT_EQ(got[i].length, want[i].length);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].labelWidth, want[i].labelWidth);
        EXPECT_EQ(got[i].width, want[i].width);
        EXPECT_EQ(got[i].height, 12);
    }
    // The table ends with an entry of style 0 just after the last line, so a laid out line may
    // never have style 0 itself.
    EXPECT_EQ(f.view->lines[want.size()].style, 0) << name << ": terminator";
}

}  // namespace

// One paragraph, characters 6 pixels wide, rows 12 high.
TEST(LayoutText, BreaksLines) {
    struct Case {
        const char* name;
        int32_t width;
        uint8_t style;
        uint8_t measure;
        const char* text;
        std::vector<LineWant> lines;
    };
    // Widths are multiples of 6: 30 pixels hold five characters. At 60 pixels "ab well-kn" would
    // fit, and the line goes back to the hyphen, 8 characters or 48 pixels. In "one two three" the
    // eight that fit end on the space before "three", which is left out, giving length 7; in "aaaa
    // bbbb" another space follows the fit, and the fifth character stays. Right alignment gives x
    // = 240 - 18 = 222, centring (240 - 24) / 2 = 108. With 4 pixels of room each line still takes
    // one character, so the layout moves on.
    const Case cases[] = {
        {"word wider than the room breaks after the last fitting character",
         30,
         0x01,
         0,
         "abcdefghij",
         {{0, 5, 0, 0, 30}, {5, 5, 0, 0, 30}}},
        {"break just after a hyphen, hyphen stays on the first line",
         60,
         0x01,
         0,
         "ab well-known",
         {{0, 8, 0, 0, 48}, {8, 5, 0, 0, 30}}},
        {"break at the last space before the word",
         48,
         0x01,
         0,
         "one two three",
         {{0, 7, 0, 0, 42}, {8, 5, 0, 0, 30}}},
        {"a fit ending on a space keeps it and the next line drops the rest",
         30,
         0x01,
         0,
         "aaaa    bbbb",
         {{0, 5, 0, 0, 30}, {8, 4, 0, 0, 24}}},
        {"leading spaces are dropped", 240, 0x01, 0, "   abc", {{3, 3, 0, 0, 18}}},
        {"a paragraph of spaces yields no line", 240, 0x01, 0, "     ", {}},
        {"indent applies to every line",
         42,
         0x01,
         12,
         "abcdefg",
         {{0, 5, 12, 0, 30}, {5, 2, 12, 0, 12}}},
        {"an indent wider than the area is 0", 30, 0x01, 40, "ab", {{0, 2, 0, 0, 12}}},
        {"right aligned", 240, 0x21, 0, "abc", {{0, 3, 222, 0, 18}}},
        {"centred", 240, 0x41, 0, "abcd", {{0, 4, 108, 0, 24}}},
        {"a character wider than the room takes a line of its own",
         4,
         0x01,
         0,
         "abc",
         {{0, 1, 0, 0, 6}, {1, 1, 0, 0, 6}, {2, 1, 0, 0, 6}}},
    };
    for (const Case& c : cases) {
        ViewFixture f(Rect{0, 0, c.width, 100});
        TextBuilder b;
        uint16_t base = b.Add(c.style, c.measure, c.text);
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok) << c.name;
        ExpectLines(f, base, c.lines, c.name);
    }
}

// The top two bits of the measure byte choose the label column and the low six hold the indent: 88
// is 64 + 24, so the text starts at 24 + 11 = 35. The columns are 1, 1.5 and 2 times the widest
// character, rounded down: 11, 16 and 22. With 60 pixels and a column of 11, 49 are left, which is
// eight characters, so "aaaa bbbb" breaks; its second line keeps x 11 but has label width 0.
TEST(LayoutText, LabelColumnsAndContinuations) {
    struct Case {
        const char* name;
        int32_t width;
        std::vector<std::pair<uint8_t, const char*>> paragraphs;  // measure, text (style 0x01)
        std::vector<LineWant> lines;                              // starts relative to the
                                                                  // first text
    };
    // Widest character 11 pixels; "1 " is the label and its space.
    const Case cases[] = {
        {"class 1: 11 pixels", 240, {{64, "1 text"}}, {{0, 4, 11, 11, 24}}},
        {"class 2: 16 pixels", 240, {{128, "1 text"}}, {{0, 4, 16, 16, 24}}},
        {"class 3: 22 pixels", 240, {{192, "1 text"}}, {{0, 4, 22, 22, 24}}},
        {"label with indent 24", 240, {{88, "1 text"}}, {{0, 4, 35, 11, 24}}},
        {"following lines start after the label column",
         60,
         {{64, "12 aaaa bbbb"}},
         {{0, 4, 11, 11, 24}, {8, 4, 11, 0, 24}}},
        {"a continuation starts 24 pixels right of the previous text",
         240,
         {{64, "1 first"}, {88, " second"}},
         {{0, 5, 11, 11, 30}, {11, 6, 35, 0, 36}}},
        {"a leading space in the first paragraph is an ordinary label",
         240,
         {{64, " 1 text"}},
         {{1, 4, 11, 11, 24}}},
        {"a label alone makes one line", 240, {{64, "label"}}, {{0, 0, 11, 11, 0}}},
    };
    for (const Case& c : cases) {
        ViewFixture f(Rect{0, 0, c.width, 100});
        // The rule must be in place before Layout, which measures with it. Ordinary characters
        // stay 6 wide, so only the label column depends on the 11.
        f.surface.SetMetricsRule(UniformRule(12, 6, 11));
        TextBuilder b;
        uint16_t base = 0;
        for (size_t i = 0; i < c.paragraphs.size(); ++i) {
            uint16_t at = b.Add(0x01, c.paragraphs[i].first, c.paragraphs[i].second);
            // Only the first paragraph sets base, so starts in later paragraphs count the bytes
            // between: "1 first" takes 7, its zero byte 1 and the next style and measure 2, which
            // puts the text of " second" at 10 and its first letter at 11.
            if (i == 0) base = at;
        }
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok) << c.name;
        ExpectLines(f, base, c.lines, c.name);
    }
}

TEST(LayoutText, RulesTakeTheirLengthFromTheAreaWidth) {
    struct Case {
        uint8_t style;
        uint8_t measure;
        uint16_t width;
        uint16_t x;
    };
    // Measure 100 gives 100 pixels as it stands. The larger ones fit (measure - 160) * 2 percent
    // of the area, rounded down: 197 gives 74 percent of 228, or 168, and 172 gives 24 percent, or
    // 54. 255 would pass the full width and is held to 228. The x values follow the alignment
    // bits: centred (228 - 168) / 2 = 30, right aligned 228 - 100 = 128.
    const Case cases[] = {
        {0x07, 197, 168, 0}, {0x07, 172, 54, 0},   {0x07, 255, 228, 0},
        {0x07, 100, 100, 0}, {0xC7, 197, 168, 30}, {0x27, 100, 100, 128},
    };
    for (const Case& c : cases) {
        ViewFixture f(Rect{0, 0, 228, 100});
        TextBuilder b;
        b.Add(0x01, 0, "a");
        uint16_t ruleText = b.Add(c.style, c.measure, "");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        ASSERT_EQ(f.view->lineCount, 2) << int{c.measure};
        const ViewLine& rule = f.view->lines[1];
        // A rule is a line like the others: it points at its empty text and has length 0, and only
        // its width tells how long it is drawn.
        EXPECT_EQ(rule.start, ruleText);
        EXPECT_EQ(rule.length, 0);
        EXPECT_EQ(rule.width, c.width) << int{c.measure};
        EXPECT_EQ(rule.x, c.x) << int{c.measure};
        EXPECT_EQ(rule.height, 12);
    }
    ViewFixture f(Rect{0, 0, 228, 100});
    TextBuilder b;
    b.Add(0x01, 0, "a");
    b.Add(0x87, 0, "");
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    EXPECT_EQ(f.view->lineCount, 1) << "measure 0: no rule";
    EXPECT_EQ(f.view->rowCount, 1);
}

TEST(LayoutText, CountsRowsWithBlankRows) {
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, const char*>> paragraphs;  // style, text
        int32_t width;
        uint16_t lines;
        uint16_t rows;
    };
    // Each line counts one row, and style bit 0x80 adds a blank row after the last line of its
    // paragraph, except at the end of the text. Three such paragraphs of one line give 3 + 2 = 5
    // rows. "aaaa bbbb" at 30 pixels gives two lines, of which only the second has the blank row,
    // so with "c" the count is 4.
    const Case cases[] = {
        {"three one-line paragraphs", {{0x81, "a"}, {0x81, "b"}, {0x81, "c"}}, 240, 3, 5},
        {"an empty paragraph adds no row", {{0x81, "a"}, {0x81, ""}, {0x81, "b"}}, 240, 2, 3},
        {"no blank rows", {{0x01, "a"}, {0x01, "b"}}, 240, 2, 2},
        {"only the last line of a paragraph has a blank row",
         {{0x81, "aaaa bbbb"}, {0x81, "c"}},
         30,
         3,
         4},
        {"the blank row stays when only spaces follow the last break",
         {{0x81, "aaaa      "}, {0x81, "b"}},
         30,
         2,
         3},
        {"the bare blank-row style never ends the table early",
         {{0x80, "aaaa bbbb"}, {0x80, "c"}},
         30,
         3,
         4},
    };
    for (const Case& c : cases) {
        ViewFixture f(Rect{0, 0, c.width, 100});
        TextBuilder b;
        for (auto& [style, text] : c.paragraphs) b.Add(style, 0, text);
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok) << c.name;
        EXPECT_EQ(f.view->lineCount, c.lines) << c.name;
        EXPECT_EQ(f.view->rowCount, c.rows) << c.name;
        uint32_t rows = 0;
        for (const ViewLine& line : f.Lines()) {
            // Style 0x80 is the hard case: taking the blank-row bit off an inner or last line
            // would leave 0, which reads as the end of the table.
            EXPECT_NE(line.style, 0) << c.name;
            rows += (line.style & 0x80) ? 2 : 1;
        }
        EXPECT_EQ(rows, c.rows) << c.name << ": table and count agree";
        // The last line of the table has its blank-row bit cleared, so the text does not end in an
        // empty row.
        EXPECT_EQ(f.view->lines[f.view->lineCount - 1].style & 0x80, 0) << c.name;
    }
}

TEST(ComputeMaxTopRow, FindsTheLastScreenful) {
    // Area 100 pixels high, rows 12: the last screenful is eight rows.
    {
        ViewFixture f;
        TextBuilder b;
        for (int i = 0; i < 20; ++i) b.Add(0x01, 0, "line");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        EXPECT_EQ(f.view->rowCount, 20);
        // 100 / 12 is eight whole rows, and 20 - 8 = 12.
        EXPECT_EQ(f.view->maxTopRow, 12);
    }
    // Seven plain lines at the end and, before them, a line with a blank row: 16 pixels are
    // left for that line and its blank row, so the blank row starts the last screenful.
    {
        ViewFixture f;
        TextBuilder b;
        for (int i = 0; i < 5; ++i) b.Add(0x01, 0, "line");
        b.Add(0x81, 0, "gap");
        for (int i = 0; i < 7; ++i) b.Add(0x01, 0, "line");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        EXPECT_EQ(f.view->rowCount, 14);
        // Seven lines take 84 pixels. "gap" with its blank row needs 24 and only 16 are left, but
        // the blank row alone needs 12, so the view may start in the middle of that line's two
        // rows.
        EXPECT_EQ(f.view->maxTopRow, 6);  // row 5 is "gap", row 6 its blank row
    }
    // A text shorter than the area.
    {
        ViewFixture f;
        TextBuilder b;
        b.Add(0x81, 0, "a");
        b.Add(0x01, 0, "b");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        EXPECT_EQ(f.view->maxTopRow, 0);
    }
}

TEST(LayoutText, StatusValuesAndWhatSurvives) {
    ViewFixture f;
    TextBuilder good;
    good.Add(0x81, 0, "alpha");
    good.Add(0x81, 0, "beta");
    ASSERT_EQ(f.Layout(good), ViewStatus::Ok);
    const uint8_t* shown = f.view->text.data();
    // The text has three rows and fits the area, so 3 is past the last valid top row. It is set by
    // hand to show that a layout neither resets nor clamps it.
    f.view->topRow = 3;
    f.view->markStart = 2;
    f.view->markEnd = 4;

    // Not a lesson text: nothing adopted, the view keeps its text and lines.
    LessonText bad = TextBuilder::FromBytes({0, 0, 0});
    EXPECT_EQ(LayoutText(f.view.get(), &bad, OldText::Release), ViewStatus::NotLessonText);
    EXPECT_TRUE(bad) << "a rejected text stays with the caller";
    LessonText emptyFirst = TextBuilder::FromBytes({0x81, 0, 0, 0});
    // A first paragraph with a style but no text is refused as well, and the buffer pointer
    // checked next shows that the old text was not replaced.
    EXPECT_EQ(LayoutText(f.view.get(), &emptyFirst, OldText::Release), ViewStatus::NotLessonText);
    EXPECT_EQ(f.view->text.data(), shown);
    EXPECT_EQ(f.view->lineCount, 2);
    EXPECT_EQ(f.view->markStart, 0) << "the mark is cleared even on failure";

    // The same text again: the mark is cleared, topRow survives.
    f.view->markStart = 2;
    f.view->markEnd = 4;
    // The view's own text is passed in, so OldText::Keep is needed: the old text and the new one
    // are the same buffer.
    EXPECT_EQ(LayoutText(f.view.get(), &f.view->text, OldText::Keep), ViewStatus::Ok);
    EXPECT_EQ(f.view->text.data(), shown);
    EXPECT_EQ(f.view->markStart, 0);
    EXPECT_EQ(f.view->markEnd, 0);
    EXPECT_EQ(f.view->topRow, 3);

    // A rule first is a lesson text although its text is empty.
    LessonText ruleFirst = TextBuilder::FromBytes({0xC7, 197, 0, 0x81, 0, 'a', 0, 0});
    EXPECT_EQ(LayoutText(f.view.get(), &ruleFirst, OldText::Release), ViewStatus::Ok);
    EXPECT_FALSE(ruleFirst) << "adopted";
    EXPECT_EQ(f.view->lineCount, 2);

    // A refused size changes neither the area nor the lines.
    EXPECT_EQ(SetViewSize(f.view.get(), 200, 0), ViewStatus::BadSize);
    EXPECT_EQ(SetViewSize(f.view.get(), -1, 50), ViewStatus::BadSize);
    EXPECT_EQ(f.view->area.width, 240);
    EXPECT_EQ(f.view->area.height, 100);
    EXPECT_EQ(f.view->lineCount, 2);

    // A null text still takes effect although the status is not Ok: the view gives up the text it
    // had.
    EXPECT_EQ(LayoutText(f.view.get(), nullptr, OldText::Release), ViewStatus::NoText);
    EXPECT_FALSE(f.view->text);
    EXPECT_EQ(SetViewSize(f.view.get(), 200, 50), ViewStatus::NoText);
    // With both pointers null the missing view is the one reported.
    EXPECT_EQ(LayoutText(nullptr, nullptr, OldText::Release), ViewStatus::NoView);
    EXPECT_EQ(SetViewSize(nullptr, 1, 1), ViewStatus::NoView);
    EXPECT_EQ(ApplyFont(nullptr, nullptr), ViewStatus::NoView);
}

TEST(LayoutText, SetViewSizeLaysOutForTheNewWidth) {
    ViewFixture f;
    TextBuilder b;
    b.Add(0x01, 0, "aaaa bbbb cccc");
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    EXPECT_EQ(f.view->lineCount, 1);
    // The 14 characters need 84 pixels and fit one line at 240. At 30 pixels only five fit, so
    // each word gets its own line without another call to LayoutText.
    EXPECT_EQ(SetViewSize(f.view.get(), 30, 100), ViewStatus::Ok);
    EXPECT_EQ(f.view->lineCount, 3);
    EXPECT_EQ(f.view->area.width, 30);
}

TEST(LayoutText, GrowsTheLineTable) {
    ViewFixture f;
    TextBuilder b;
    std::vector<uint16_t> starts;
    for (int i = 0; i < 300; ++i) starts.push_back(b.Add(0x01, 0, "row"));
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    EXPECT_EQ(f.view->lineCount, 300);
    EXPECT_GE(f.view->capacity, 300);
    // The fixture's table starts with 100 lines and grows in whole steps of kLineTableStep.
    EXPECT_EQ((f.view->capacity - 100) % kLineTableStep, 0);
    // Lines written before a growth must be carried over to the larger table. The loop stops at
    // the first wrong one.
    for (int i = 0; i < 300; ++i) ASSERT_EQ(f.view->lines[i].start, starts[i]) << i;
    EXPECT_EQ(f.view->lines[300].style, 0);

    // A view made without a table gets one of 128 lines.
    auto bare = CreateView(&f.surface, nullptr, FontChoice{}, 0);
    ASSERT_TRUE(bare);
    // With no rectangle given to CreateView the area has to be set before the layout, which breaks
    // lines by its width.
    bare->area = {0, 0, 240, 100};
    LessonText text = b.Build();
    EXPECT_EQ(LayoutText(bare.get(), &text, OldText::Release), ViewStatus::Ok);
    EXPECT_EQ(bare->lineCount, 300);
    DestroyView(bare);
    EXPECT_FALSE(bare);
}

TEST(StyleFont, MakesOneFontPerKeyFromTheChoice) {
    struct Case {
        uint32_t key;
        int32_t size;
        int32_t height;
        int32_t weight;
    };
    // Bit 0x04 makes the font 5/4 of the chosen size and bit 0x02 makes it 3/4, both rounded down:
    // 10 gives 12 and 7 gives 5. With both bits set 0x04 wins, so 0x06 gives 20 from 16. Bit 0x08
    // sets weight 700. Size 0 is not scaled but has fixed heights: 20, 14, or 0 for the plain key.
    const Case cases[] = {
        {0x01, 16, 16, 400}, {0x01, 0, 0, 400},   {0x04, 16, 20, 400}, {0x04, 0, 20, 400},
        {0x02, 16, 12, 400}, {0x02, 0, 14, 400},  {0x06, 16, 20, 400}, {0x09, 13, 13, 700},
        {0x0C, 0, 20, 700},  {0x0C, 10, 12, 700}, {0x02, 7, 5, 400},
    };
    for (const Case& c : cases) {
        RecordingSurface surface;
        FontChoice choice;
        choice.fontSize = c.size;
        choice.fontName[0] = u'S';
        FontHandle font = MakeStyleFont(surface, choice, c.key);
        const FakeFontRequest* request = surface.RequestOf(font);
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->pixelHeight, c.height) << c.key << "/" << c.size;
        EXPECT_EQ(request->weight, c.weight) << c.key;
        EXPECT_EQ(request->face, u"S");
    }

    RecordingSurface surface;
    FontCache cache;
    FontChoice choice;
    FontHandle initial = surface.SelectedFont();
    // StyleFont selects the font for the key and returns the one selected before, so the result
    // here is the surface's initial font and the new one has to be read back from the surface.
    EXPECT_EQ(StyleFont(surface, cache, choice, 0x81), initial);
    FontHandle body = surface.SelectedFont();
    EXPECT_EQ(StyleFont(surface, cache, choice, 0x01 | kStyleFontWithColour), body)
        << "0x81 and 0x01 share font key 1";
    EXPECT_EQ(surface.TextColour(), kBlack);
    StyleFont(surface, cache, choice, 0xCC | kStyleFontWithColour);
    EXPECT_EQ(surface.TextColour(), kHeadingColour);
    StyleFont(surface, cache, choice, 0x0C);
    EXPECT_EQ(surface.TextColour(), kHeadingColour) << "without the colour bit it stays";
    StyleFont(surface, cache, choice, 0x09 | kStyleFontWithColour);
    EXPECT_EQ(surface.TextColour(), kBlack);
    // Five calls leave three entries, for keys 0x01, 0x0C and 0x09, because the high style bits
    // and the colour bit are not part of the key.
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache.front().key, 0x09) << "newest first";
    EXPECT_EQ(surface.CreatedFontCount(), 3);
}

TEST(ApplyFont, RemakesReleasesAndDestroyReleasesEverything) {
    ViewFixture f;
    TextBuilder b;
    b.Add(0xCC, 0, "Heading");
    b.Add(0x81, 0, "aaaa bbbb");
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    EXPECT_EQ(f.surface.LiveFontCount(), 2);
    EXPECT_EQ(f.view->lines[0].height, 12);

    // A bigger font: every cached font is remade and the text laid out again and drawn.
    f.surface.SetMetricsRule([](const FakeFontRequest& request) {
        return FakeFontMetrics::Uniform(request.pixelHeight > 0 ? request.pixelHeight : 12, 6);
    });
    FontChoice big;
    big.fontSize = 16;
    f.surface.ops.clear();
    EXPECT_EQ(ApplyFont(f.view.get(), &big), ViewStatus::Ok);
    EXPECT_EQ(f.surface.LiveFontCount(), 2);
    // Two fonts from the first layout and two remade ones; with two still live, the old pair has
    // been released.
    EXPECT_EQ(f.surface.CreatedFontCount(), 4);
    EXPECT_EQ(f.view->lines[0].height, 20);
    EXPECT_EQ(f.view->lines[1].height, 16);
    EXPECT_FALSE(f.surface.ops.empty()) << "redrawn";

    EXPECT_EQ(ApplyFont(f.view.get(), nullptr), ViewStatus::Ok);
    EXPECT_EQ(f.surface.LiveFontCount(), 0);
    EXPECT_EQ(f.view->fontCache.size(), 2u) << "entries stay without font";
    // The next layout makes the fonts again, in the emptied entries.
    EXPECT_EQ(LayoutText(f.view.get(), &f.view->text, OldText::Keep), ViewStatus::Ok);
    EXPECT_EQ(f.surface.LiveFontCount(), 2);
    EXPECT_EQ(f.view->fontCache.size(), 2u);

    // No text: the layout fails and nothing is drawn.
    LayoutText(f.view.get(), nullptr, OldText::Release);
    f.surface.ops.clear();
    EXPECT_EQ(ApplyFont(f.view.get(), &big), ViewStatus::LayoutFailed);
    EXPECT_TRUE(f.surface.ops.empty());

    DestroyView(f.view);
    EXPECT_FALSE(f.view);
    EXPECT_EQ(f.surface.LiveFontCount(), 0);
}

TEST(LayoutText, FontsThatCannotBeMadeFallBackToTheSurfaceFont) {
    ViewFixture f;
    // With this set to 0 no font can be made at all. The two keys then alternate through 100
    // paragraphs, so an entry without a font must be found again by its key instead of being added
    // anew.
    f.surface.failCreateAfter = 0;
    TextBuilder b;
    for (int i = 0; i < 50; ++i) {
        b.Add(0xCC, 0, "Heading");
        b.Add(0x81, 0, "body");
    }
    ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
    EXPECT_EQ(f.view->lineCount, 100);
    EXPECT_EQ(f.view->lines[0].height, 12);
    EXPECT_EQ(f.view->fontCache.size(), 2u) << "failing fonts must not grow the cache";
}

TEST(MeasureFit, FitsAndStopsAtAZeroByte) {
    RecordingSurface surface(UniformRule(12, 6));
    const uint8_t bytes[] = {'a', 'b', 'c', 'd', 0, 'x', 'y'};
    int32_t width = 20;
    int32_t count = 4;
    // width and count go in as the room and the characters available and come back as the pixels
    // used and the characters that fit: 20 pixels hold three characters, 18 wide. Both must be set
    // again before each call.
    MeasureFit(surface, bytes, width, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(width, 18);
    width = 1000;
    count = 7;
    MeasureFit(surface, bytes, width, count);
    // There is room for all seven bytes, but the zero at index 4 ends the run, so the result is
    // four characters and 24 pixels.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(width, 24);
    width = 0;
    count = 4;
    MeasureFit(surface, bytes, width, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(width, 0);
}

TEST(CreateView, NeedsASurfaceAndTakesTheRectangle) {
    EXPECT_FALSE(CreateView(nullptr, nullptr, FontChoice{}, 100));
    RecordingSurface surface;
    // Rect holds edges, while the view's area holds a size: the width is 235 - 5 = 230 and the
    // height 250 - 26 = 224.
    Rect rect{5, 26, 235, 250};
    auto view = CreateView(&surface, &rect, FontChoice{}, 100);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->area.left, 5);
    EXPECT_EQ(view->area.top, 26);
    EXPECT_EQ(view->area.width, 230);
    EXPECT_EQ(view->area.height, 224);
    EXPECT_EQ(view->capacity, 100);
    // A new table already has its end entry, so reading the lines before any layout finds none.
    EXPECT_EQ(view->lines[0].style, 0);
    EXPECT_FALSE(view->text);
    DestroyView(view);
}
