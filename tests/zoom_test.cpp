// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Zoom: the height a step leads to, the keys behind it, and the lesson kept in place while the
// font changes.
#include "shell/zoom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "shell/commands.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/view_draw.h"
#include "window_fixture.h"

namespace {

TEST(ZoomedFontSize, StepsThroughTheHeightList) {
    constexpr auto In = ZoomStep::In, Out = ZoomStep::Out, Default = ZoomStep::Default;
    struct Case {
        const char* name;
        int32_t fontSize, inUse, byDefault;
        ZoomStep step;
        std::optional<int32_t> expected;
    } cases[] = {
        {"the default height is not listed: the next one above", 0, 13, 13, In, 14},
        {"the default height is not listed: the next one below", 0, 13, 13, Out, 12},
        {"a listed height goes to its neighbour", 14, 14, 13, In, 16},
        {"the gap above 32", 32, 32, 13, In, 52},
        {"the gap below 52", 52, 52, 13, Out, 32},
        {"a stored height off the list goes to the next listed one", 13, 13, 16, In, 14},
        {"a stored height below the list goes to its first", 8, 8, 16, In, 10},
        {"the last height stops", 72, 72, 13, In, std::nullopt},
        {"the first height stops", 10, 10, 13, Out, std::nullopt},
        {"a height below the list does not go further down", 8, 8, 13, Out, std::nullopt},
        {"a letter height zooms from the height in use", -20, 23, 13, In, 24},
        {"the default is kept as its height", 20, 20, 13, Default, 13},
        {"the default again changes nothing", 0, 13, 13, Default, std::nullopt},
        {"the default's own height changes nothing", 13, 13, 13, Default, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZoomedFontSize(c.fontSize, c.inUse, c.byDefault, c.step), c.expected);
    }
}

TEST(ZoomKeys, CtrlPlusEqualsMinusAndZeroWithOrWithoutShift) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "with shift" : "without shift");
        EXPECT_EQ(ShortcutCommand(VkPlus, true, false, shift), CmdZoomIn);
        EXPECT_EQ(ShortcutCommand(VkMinus, true, false, shift), CmdZoomOut);
        EXPECT_EQ(ShortcutCommand(VkDigit0, true, false, shift), CmdZoomDefault);
        EXPECT_EQ(ShortcutCommand(VkPlus, false, false, shift), 0);
        EXPECT_EQ(ShortcutCommand(VkMinus, true, true, shift), 0);
    }
    EXPECT_STREQ(CommandName(CmdZoomIn), "CmdZoomIn");
}

// Every font as high as asked (13 for the default), letters half as wide: a larger font gives
// more lines, so a step moves every paragraph to another row.
FakeMetricsRule Proportional() {
    return [](const FakeFontRequest& request) {
        const int32_t h = request.pixelHeight > 0 ? request.pixelHeight : 13;
        return FakeFontMetrics::Uniform(h, h / 2);
    };
}

// Numbered verses of several lines each, with blank rows between some.
std::vector<uint8_t> Verses(LessonId) {
    std::vector<FixtureParagraph> p;
    for (int i = 1; i <= 30; ++i) {
        p.push_back({static_cast<uint8_t>(i % 3 == 0 ? 0x81 : 0x01), 64,
                     std::to_string(i) + " Verse " + std::to_string(i) +
                         " has words enough to take a few lines at any height here."});
    }
    return LessonBytes(p);
}

class ZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        edition.Install();
        window.OwnSurface()->SetMetricsRule(Proportional());
        ShowDay(window, HebrewToFixed(8, 20, 5768));
        ASSERT_NE(gReader.view, nullptr);
        ASSERT_GT(gReader.view->lineCount, 40);
    }
    void TearDown() override { DestroyView(gReader.view); }

    // The line drawn at the top: the first-row walk of the drawing.
    const ViewLine& TopLine() const {
        const LessonView& v = *gReader.view;
        int32_t row = 0;
        uint32_t i = 0;
        while (i < v.lineCount && row < v.topRow) row += (v.lines[i++].style & 0x80) ? 2 : 1;
        return v.lines[i];
    }
    // The offset after the top line's characters (the next line's start).
    uint16_t TopLineEnd() const { return (&TopLine() + 1)->start; }

    FixtureEdition edition{Verses};
    RecordingWindowHost window{{200, 300}};
};

TEST_F(ZoomTest, StepsKeepTheTopLineAtTheTop) {
    struct Step {
        ZoomStep step;
        bool changes;
        int32_t fontSize;
    } steps[] = {
        {ZoomStep::In, true, 14},      {ZoomStep::In, true, 16},      {ZoomStep::In, true, 18},
        {ZoomStep::Out, true, 16},     {ZoomStep::Default, true, 13}, {ZoomStep::Out, true, 12},
        {ZoomStep::Out, true, 11},     {ZoomStep::Out, true, 10},     {ZoomStep::Out, false, 10},
        {ZoomStep::Default, true, 13}, {ZoomStep::In, true, 14},
    };
    ScrollBy(gReader.view.get(), 17);  // somewhere inside a verse
    const uint16_t anchor = TopLine().start;
    ASSERT_NE(anchor, gReader.view->lines[0].start);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "to " << s.fontSize);
        const size_t scrollCalls = window.scrollCalls.size();
        EXPECT_EQ(ZoomLesson(window, s.step), s.changes);
        EXPECT_EQ(gReader.settings.font.fontSize, s.fontSize);
        EXPECT_EQ(gReader.view->font.fontSize, s.fontSize);
        EXPECT_EQ(gReader.view->lines[0].height, s.fontSize);
        // The character that stood first at the top is still on the top line.
        EXPECT_LE(TopLine().start, anchor);
        EXPECT_GT(TopLineEnd(), anchor);
        // Repainted, scroll bar included, when something changed.
        EXPECT_EQ(window.scrollCalls.size() > scrollCalls, s.changes);
    }
}

TEST_F(ZoomTest, ABlankRowAtTheTopGivesThePlaceToTheNextVerse) {
    LessonView& v = *gReader.view;
    int32_t row = 0;
    uint32_t i = 0;
    while (!(v.lines[i].style & 0x80)) ++row, ++i;  // the first line with a blank row after it
    v.topRow = static_cast<uint16_t>(row + 1);      // that blank row
    const uint16_t next = v.lines[i + 1].start;
    ASSERT_TRUE(ZoomLesson(window, ZoomStep::In));
    EXPECT_EQ(TopLine().start, next);
}

TEST_F(ZoomTest, TheStepIsKeptAsTheFontDialogsChoiceIs) {
    ASSERT_TRUE(ZoomLesson(window, ZoomStep::In));
    ASSERT_TRUE(ZoomLesson(window, ZoomStep::In));
    EXPECT_EQ(gReader.settings.font.fontSize, 16);
    // The row the settings save as FontSize reads the same field.
    for (const SettingRow& row : SettingRows()) {
        if (row.name == "FontSize") {
            EXPECT_EQ(row.get(), 16);
        }
    }
}

}  // namespace
