// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The text window: title bar and text area placement, the start-up lesson and its message, the
// painting of the title, and what a click does.
#include "textview/text_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "edition_fixture.h"
#include "platform/clock.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "settings/theme.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/view_draw.h"
#include "window_fixture.h"

namespace {

// The title font (height 14) has 16-pixel rows; everything else the surface's default.
FakeFontMetrics TitleIs16(const FakeFontRequest& request) {
    // Any other positive height is used as the row height itself, so a 16-pixel text font gives
    // 16-pixel rows; zero or a negative height gives 12. Each character is 6 pixels wide at any
    // height, so a 60-pixel title bar has room for ten.
    return FakeFontMetrics::Uniform(request.pixelHeight == kTitleFontHeight ? 16
                                    : request.pixelHeight > 0               ? request.pixelHeight
                                                                            : 12,
                                    6);
}

// Shared between AnswerCalendar and the tap test. AnswerCalendar is a plain function with no
// fixture to reach, so its count and its answer live at namespace scope, and SetUp zeroes both to
// keep one test's taps out of the next.
int gCalendarOpened = 0;
FixedDay gCalendarAnswer = 0;
// Ignores the day it is given and returns the preset answer, so a test decides beforehand which
// day the reader will seem to choose.
FixedDay AnswerCalendar(FixedDay) {
    ++gCalendarOpened;
    return gCalendarAnswer;
}

// The view under test hangs off the global gReader, while the edition, the window and the message
// boxes belong to the fixture and are made anew for each test.
class TextWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        edition.Install();
        gReader.textWindow.hooks.showCalendar = AnswerCalendar;
        gCalendarOpened = 0;
        gCalendarAnswer = 0;
        // Must be in place before a test opens a view: the expected title cut and text rows follow
        // from these metrics.
        window.OwnSurface()->SetMetricsRule(TitleIs16);
    }
    // The view is held by a global and would outlive the fixture. GoogleTest runs TearDown before
    // the fixture's members are destroyed, so the view goes while its window and edition still
    // exist.
    void TearDown() override { DestroyView(gReader.view); }

    // Tests that open several times destroy the old view first, so that each opening is laid out
    // as at a start.
    void Open(FixedDay day) { ShowDay(window, day); }

    FixtureEdition edition;
    // The height splits into 26 pixels for the menu bar, 224 of text and 18 of title bar: 26 + 224
    // + 18 = 268. The expected rectangles in the tests below rest on this sum.
    RecordingWindowHost window{{240, 268}};
    ScopedService<RecordingMessageBoxes> boxes;
    // Month 8 is Cheshvan, as the painted title "20 Cheshvan, 5768" shows; the fixture's lesson
    // for the day names itself "Lesson 8/20", month first.
    const FixedDay kCheshvan20 = HebrewToFixed(8, 20, 5768);
};

TEST_F(TextWindowTest, PlacesTitleBarAndTextArea) {
    // The gutter comes off all four sides of the text area but leaves the title bar alone: with 4,
    // the area {0, 26, 240, 224} becomes {4, 30, 240 - 8, 224 - 8}. With the menu bar at the
    // bottom the title takes rows 0 to 18 and the text 18 to 242, which leaves the last 26 rows
    // for the menu bar.
    struct Case {
        const char* name;
        int32_t gutter;
        int32_t menuBarOnBottom;
        TitleBarRect bar;
        ViewArea area;
    } cases[] = {
        {"no gutter, menu bar on top", 0, 0, {0, 250, 240, 18}, {0, 26, 240, 224}},
        {"gutter 4 around the text only", 4, 0, {0, 250, 240, 18}, {4, 30, 232, 216}},
        {"menu bar at the bottom puts the title on top", 0, 1, {0, 0, 240, 18}, {0, 18, 240, 224}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        // The first two cases expect the same title bar, so one left over from the case before
        // would pass unnoticed. Clearing it makes the comparison depend on this opening.
        gReader.textWindow.titleBar = {};
        gReader.device.surroundingGutter = c.gutter;
        gReader.device.menuBarOnBottom = c.menuBarOnBottom;
        gReader.day = CurrentDay{};
        Open(kCheshvan20);
        ASSERT_NE(gReader.view, nullptr);
        EXPECT_EQ(gReader.textWindow.titleBar, c.bar);
        EXPECT_EQ(gReader.view->area.left, c.area.left);
        EXPECT_EQ(gReader.view->area.top, c.area.top);
        EXPECT_EQ(gReader.view->area.width, c.area.width);
        EXPECT_EQ(gReader.view->area.height, c.area.height);
    }
}

TEST_F(TextWindowTest, ResizeToTheSameSizeChangesNothing) {
    Open(kCheshvan20);
    ASSERT_NE(gReader.view, nullptr);
    // The mark serves as a probe: a new layout clears it, so finding it unchanged after ResizeView
    // shows that nothing was laid out again. The count of scroll calls likewise shows that the
    // scroll bar was left alone.
    gReader.view->markStart = 4;
    gReader.view->markEnd = 8;
    const size_t scrollCalls = window.scrollCalls.size();
    ResizeView(window, 240, 268);
    EXPECT_EQ(gReader.view->markStart, 4);
    EXPECT_EQ(window.scrollCalls.size(), scrollCalls);
    ResizeView(window, 200, 268);  // a real change lays out again, which clears the mark
    EXPECT_EQ(gReader.textWindow.titleBar.width, 200);
    EXPECT_EQ(gReader.view->area.width, 200);
    EXPECT_EQ(gReader.view->markStart, 0);
}

// Forty paragraphs: several screenfuls at any of the sizes below.
std::vector<uint8_t> LongLesson(LessonId) {
    // The lesson id is ignored, so any day opens the same long text. A short lesson would fit on
    // one screen at each size and leave no difference in the last top row to test.
    std::vector<FixtureParagraph> p;
    for (int i = 0; i < 40; ++i) {
        p.push_back({0x81, 0, "Paragraph " + std::to_string(i) + " with words for two lines."});
    }
    return LessonBytes(p);
}

// Each case opens a window at the target size and keeps its layout as the reference, then opens
// another at the starting size, resizes it and compares. No expected numbers are written down, so
// a change of layout rules needs no change here as long as both routes agree.
TEST_F(TextWindowTest, ResizeLaysOutAsAStartAtTheNewSize) {
    struct Case {
        const char* name;
        int32_t gutter;
        int32_t menuBarOnBottom;
        ClientSize from, to;
    } cases[] = {
        {"menu bar at the bottom, taller only", 0, 1, {240, 268}, {240, 400}},
        {"menu bar at the bottom, shorter only, with a gutter", 6, 1, {240, 400}, {240, 268}},
        {"menu bar at the bottom, narrower only", 6, 1, {240, 268}, {180, 268}},
        {"menu bar on top, shorter only", 6, 0, {240, 400}, {240, 268}},
    };
    FixtureEdition longLessons(LongLesson);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gReader.device.surroundingGutter = c.gutter;
        gReader.device.menuBarOnBottom = c.menuBarOnBottom;

        // What a window of the new size shows from the start.
        DestroyView(gReader.view);
        window.size = c.to;
        Open(kCheshvan20);
        ASSERT_NE(gReader.view, nullptr);
        // These are copies, not references, because the view they come from is destroyed before
        // the comparison.
        const TitleBarRect freshBar = gReader.textWindow.titleBar;
        const ViewArea freshArea = gReader.view->area;
        const uint16_t freshMaxTopRow = gReader.view->maxTopRow;
        ASSERT_EQ(DrawView(gReader.view.get(), Background::Erase), ViewStatus::Ok);
        const int32_t freshRows = gReader.view->drawnRows;

        DestroyView(gReader.view);
        window.size = c.from;
        Open(kCheshvan20);
        ASSERT_NE(gReader.view, nullptr);
        // If both sizes had the same last top row, a resize that did nothing would still pass the
        // maxTopRow checks below.
        ASSERT_NE(gReader.view->maxTopRow, freshMaxTopRow) << "the sizes lay out alike";
        // Drawing at the old size leaves the old row count in drawnRows. The last check of the
        // loop then passes only if ResizeView itself brings the count up to date, as nothing is
        // drawn after it.
        ASSERT_EQ(DrawView(gReader.view.get(), Background::Erase), ViewStatus::Ok);
        // The host's own size is changed along with the arguments to ResizeView, so layout finds
        // the same size whichever of the two it reads.
        window.size = c.to;
        ResizeView(window, c.to.width, c.to.height);
        EXPECT_EQ(gReader.textWindow.titleBar, freshBar);
        EXPECT_EQ(gReader.view->area.top, freshArea.top);
        EXPECT_EQ(gReader.view->area.width, freshArea.width);
        EXPECT_EQ(gReader.view->area.height, freshArea.height);
        EXPECT_EQ(gReader.view->maxTopRow, freshMaxTopRow);
        EXPECT_EQ(window.scrollBar.max, freshMaxTopRow);
        // The page the scroll bar's thumb shows, before anything is drawn at the new size.
        EXPECT_EQ(gReader.view->drawnRows, freshRows);
    }
}

TEST_F(TextWindowTest, StartsAtTheSavedLineWithTheLesson) {
    gReader.day.startLine = 2;
    SetCurrentDay(kCheshvan20, 1);  // the day comes from the settings: the line stays
    ASSERT_EQ(gReader.day.startLine, 2);
    BuildView(window);
    ASSERT_NE(gReader.view, nullptr);
    ASSERT_TRUE(gReader.view->text);
    // The title begins two bytes into the lesson and is read up to its zero byte. It proves that
    // the right lesson was loaded, not merely that some text was.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(gReader.view->text.data() + 2)),
              "Lesson 8/20");
    EXPECT_EQ(gReader.view->topRow, 2);
    EXPECT_TRUE(boxes.service.shown.empty());
}

TEST_F(TextWindowTest, NoLessonAtStartUpSaysResourceNotFound) {
    struct Case {
        const char* name;
        FixedDay day;
        bool clearResources;
    } cases[] = {
        {"leap cycle", HebrewToFixed(9, 25, 5768), false},
        {"lesson missing", HebrewToFixed(8, 20, 5768), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        // The log of shown boxes lasts for the whole test, so it is emptied here to let the count
        // of one below stand for this case alone.
        boxes.service.shown.clear();
        gReader.day = CurrentDay{};
        FixtureEdition local;
        // The order matters: the resources go after the edition is made and before the day is
        // opened. The date is one that has a lesson in the other tests, so the missing resources
        // alone cause the message.
        if (c.clearResources) ClearResources();
        Open(c.day);
        // A view is still made when there is no lesson; it simply holds no text. Code that uses
        // the view must therefore test its text as well as the pointer.
        ASSERT_NE(gReader.view, nullptr);
        EXPECT_FALSE(gReader.view->text);
        ASSERT_EQ(boxes.service.shown.size(), 1u);
        EXPECT_EQ(boxes.service.shown[0].text, u"Resource not found");
        EXPECT_EQ(boxes.service.shown[0].caption, u"Error");
        EXPECT_EQ(boxes.service.shown[0].icon, MbIcon::Exclamation);
        EXPECT_EQ(boxes.service.shown[0].buttons, MbButtons::Ok);
    }
}

TEST_F(TextWindowTest, PaintsTheTitleCentredOnCyanAndKeepsTheTextOpaque) {
    Open(kCheshvan20);
    RecordingSurface& surface = *window.OwnSurface();
    // Drops what opening the window drew, so that the operations searched below come from
    // PaintWindow.
    surface.ops.clear();
    PaintWindow(nullptr, window);
    EXPECT_EQ(window.paintCycles, 1);
    // These point into surface.ops, so nothing may be drawn between the search and the last use of
    // them. If several operations match, the last one is kept.
    const DrawOp* fill = nullptr;
    const DrawOp* title = nullptr;
    for (const DrawOp& op : surface.ops) {
        if (op.kind == DrawOpKind::Fill && op.colour == kCyan) fill = &op;
        if (op.kind == DrawOpKind::TextCentred && op.text == u"20 Cheshvan, 5768") title = &op;
    }
    ASSERT_NE(fill, nullptr);
    // A Rect holds edges, not a width and height: the bar at top 250 and 18 high ends at 268. The
    // title is drawn one pixel inside it on each side, from 251 to 267, which is exactly one
    // 16-pixel row of the title font.
    EXPECT_EQ(fill->rect, (Rect{0, 250, 240, 268}));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect, (Rect{1, 251, 239, 267}));
    EXPECT_EQ(title->mode, BackgroundMode::Transparent);
    EXPECT_EQ(title->colour, kBlack);
    // The title is drawn transparent on a surface that the text shares, so the mode has to be put
    // back or later lines of text would be drawn without their background.
    EXPECT_EQ(surface.GetBackgroundMode(), BackgroundMode::Opaque);
}

TEST_F(TextWindowTest, LongTitleIsCutAtStartUpAndWholeAfterTheNextDay) {
    window.size = {60, 268};  // ten characters of 6 pixels
    Open(kCheshvan20);
    // The full title has 17 characters and the window has room for 60 / 6 = 10. Opening cuts it,
    // whereas SetCurrentDay below stores the next day's title, also 17 long, uncut.
    EXPECT_EQ(gReader.day.dateTitleLength, 10);
    SetCurrentDay(kCheshvan20 + 1, 1);
    EXPECT_EQ(gReader.day.dateTitleLength, 17);
    RecordingSurface& surface = *window.OwnSurface();
    surface.ops.clear();
    DrawTitle(surface);
    // DrawTitle called on its own draws the text without the bar's fill, so the title is the one
    // operation recorded.
    ASSERT_EQ(surface.ops.size(), 1u);
    EXPECT_EQ(surface.ops[0].text, u"21 Cheshvan, 5768");
}

// The bar counts the days behind, less those skipped, unless the reader turned the count off.
TEST_F(TextWindowTest, TheDateBarSaysHowFarBehindUnlessTurnedOff) {
    // Pins today to the 20th. The 16th is read and the 18th skipped, so of the 17th, 18th and 19th
    // two are left behind; today itself is not counted.
    SetFixedLocalDate(FixedToGregorian(kCheshvan20));
    Open(kCheshvan20);
    ASSERT_TRUE(SetDayRead(&gReader.progress, kCheshvan20 - 4, true));
    ASSERT_TRUE(SetDaySkipped(&gReader.progress, kCheshvan20 - 2, true));
    RecordingSurface& surface = *window.OwnSurface();
    // Clears the record on each call so that the first operation is the title just drawn. If
    // nothing was drawn it returns an empty string instead of indexing an empty list.
    const auto drawn = [&] {
        surface.ops.clear();
        DrawTitle(surface);
        return surface.ops.empty() ? std::u16string() : surface.ops[0].text;
    };
    EXPECT_EQ(drawn(), u"20 Cheshvan, 5768 \u00B7 2 behind");
    // The view is not rebuilt after this, so the setting has to be read when the title is drawn.
    gReader.settings.showBehind = 0;
    EXPECT_EQ(drawn(), u"20 Cheshvan, 5768");
    // The pinned date is global and would otherwise carry over into later tests.
    SetFixedLocalDate(std::nullopt);
}

TEST_F(TextWindowTest, TapsPageTheTextOrOpenTheCalendar) {
    // The bar's bottom edge counts as inside: 250 + 18 = 268 still opens the calendar. Where the
    // text's tap region overlaps the bar, the text is asked first if tap scrolling is on: the
    // point (120, 16) lies within the bar's rows 0 to 18, yet it opens the calendar only with the
    // flag off.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t gutter;
        int32_t menuBarOnBottom;
        int32_t x, y;
        FixedDay answerOffset;  // from the shown day; 0: the shown day itself
        int opened;
        FixedDay dayOffset;
    } cases[] = {
        {"title bar with tap scrolling off opens the calendar", kDefaultFlags & ~FlagTapScroll, 0,
         0, 120, 255, 3, 1, 3},
        {"choosing the shown day changes nothing", kDefaultFlags & ~FlagTapScroll, 0, 0, 5, 250, 0,
         1, 0},
        {"bottom edge of the title bar counts", kDefaultFlags & ~FlagTapScroll, 0, 0, 5, 268, 1, 1,
         1},
        {"tap in the text area never opens it", kDefaultFlags, 0, 0, 120, 100, 1, 0, 0},
        {"gutter above the area overlaps the title bar: the text takes it", kDefaultFlags, 4, 1,
         120, 16, 1, 0, 0},
        {"same point with tap scrolling off opens it", kDefaultFlags & ~FlagTapScroll, 4, 1, 120,
         16, 1, 1, 1},
        {"text area with tap scrolling off does nothing", kDefaultFlags & ~FlagTapScroll, 0, 0, 120,
         100, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        gReader.textWindow.titleBar = {};
        gReader.day = CurrentDay{};
        gReader.device.surroundingGutter = c.gutter;
        gReader.device.menuBarOnBottom = c.menuBarOnBottom;
        Open(kCheshvan20);
        ASSERT_NE(gReader.view, nullptr);
        gReader.settings.flags = c.flags;
        gCalendarOpened = 0;
        gCalendarAnswer = kCheshvan20 + c.answerOffset;
        // The address is compared, never read through. The same address after the tap means that
        // the lesson was not loaded again; when the day changes the buffer may be replaced, so the
        // check is limited to cases that stay on the day.
        const uint8_t* shown = gReader.view->text.data();
        HandleTap(window, c.x, c.y);
        EXPECT_EQ(gCalendarOpened, c.opened);
        EXPECT_EQ(gReader.day.fixedDay, kCheshvan20 + c.dayOffset);
        if (c.dayOffset == 0) {
            EXPECT_EQ(gReader.view->text.data(), shown);
        }
    }
}

// Numbered verses: the label column starts each paragraph at the text area's left edge.
std::vector<uint8_t> VerseLesson(LessonId) {
    std::vector<FixtureParagraph> p;
    p.push_back({0xCC, 0, "A heading centred over the verses"});
    for (int i = 1; i <= 12; ++i) {
        p.push_back({0x81, 64,
                     std::to_string(i) + " Verse " + std::to_string(i) +
                         " with words enough for a line or two at the narrow widths."});
    }
    return LessonBytes(p);
}

TEST_F(TextWindowTest, ReadingColumnCentresTheTextWithinTheWindow) {
    // With a 16-pixel em, 38 em is 608 pixels. At 1400 the column starts at (1400 - 608) / 2 =
    // 396. At 623 it no longer fits beside two half-em margins of 8, so it shrinks to 623 - 16 =
    // 607. A measure of 0 turns the column off and the text fills what the gutter leaves: 200 - 12
    // = 188.
    struct Case {
        int32_t width;
        int32_t gutter;
        int32_t columnEm;
        int32_t left, columnWidth;  // the text area's
    } cases[] = {
        {200, 0, 38, 8, 184},    {240, 0, 38, 8, 224},    {623, 0, 38, 8, 607},
        {624, 0, 38, 8, 608},    {640, 0, 38, 16, 608},   {1400, 0, 38, 396, 608},
        {2000, 0, 38, 696, 608}, {1400, 0, 20, 540, 320}, {1400, 4, 38, 396, 608},
        {1400, 0, 0, 0, 1400},   {200, 0, 0, 0, 200},     {200, 6, 0, 6, 188},
    };
    FixtureEdition verses(VerseLesson);
    gReader.settings.font.fontSize = 16;  // the em: rows of 16 pixels
    constexpr int32_t kHalfEm = 8;
    for (const Case& c : cases) {
        // Each width is reached in two ways, by opening at it and by resizing from 300, and both
        // must give the same column.
        for (const bool resized : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.width << " px, gutter " << c.gutter << ", "
                                            << c.columnEm << " em" << (resized ? ", resized" : ""));
            gReader.settings.readingColumn = c.columnEm;
            gReader.device.surroundingGutter = c.gutter;
            DestroyView(gReader.view);
            window.size = {resized ? 300 : c.width, 400};
            Open(kCheshvan20);
            if (resized) {
                window.size = {c.width, 400};
                ResizeView(window, c.width, 400);
            }
            ASSERT_NE(gReader.view, nullptr);
            const ViewArea& area = gReader.view->area;
            EXPECT_EQ(area.left, c.left);
            EXPECT_EQ(area.width, c.columnWidth);
            // The title bar keeps the whole window.
            EXPECT_EQ(gReader.textWindow.titleBar.left, 0);
            EXPECT_EQ(gReader.textWindow.titleBar.width, c.width);
            // Centred in what the gutter leaves, and every line inside the column.
            const int32_t right = c.width - 2 * c.gutter - (area.left - c.gutter) - area.width;
            EXPECT_LE(std::abs(right - (area.left - c.gutter)), 1);
            for (uint32_t i = 0; i < gReader.view->lineCount; ++i) {
                const ViewLine& line = gReader.view->lines[i];
                // A line's x is where its text starts, with the verse label to the left of it, so
                // the label's width is taken off to find the line's true left edge.
                EXPECT_GE(line.x - line.labelWidth, area.left) << "line " << i;
                EXPECT_LE(line.x + line.width, area.left + area.width) << "line " << i;
                if (c.columnEm > 0) {
                    EXPECT_GE(line.x - line.labelWidth, kHalfEm) << "line " << i;
                    EXPECT_LE(line.x + line.width, c.width - kHalfEm) << "line " << i;
                }
            }
            // The margins are painted with the text area.
            RecordingSurface& surface = *window.OwnSurface();
            surface.ops.clear();
            PaintWindow(nullptr, window);
            const Rect whole{c.gutter, area.top, c.width - c.gutter, area.top + area.height};
            bool erased = false;
            for (const DrawOp& op : surface.ops) {
                // The fill may be wider than the area inside the gutters but not narrower. With
                // the column at 396 to 1004 in a window of 1400, a fill of the column alone would
                // leave old pixels in the margins, and it fails here.
                if (op.kind == DrawOpKind::Fill && op.rect.left <= whole.left &&
                    op.rect.right >= whole.right && op.rect.top == whole.top) {
                    erased = true;
                }
            }
            EXPECT_TRUE(erased);
        }
    }
}

TEST_F(TextWindowTest, ReadingColumnFollowsTheFont) {
    FixtureEdition verses(VerseLesson);
    gReader.settings.readingColumn = 38;
    gReader.settings.font.fontSize = 16;
    window.size = {1400, 400};
    Open(kCheshvan20);
    ASSERT_NE(gReader.view, nullptr);
    EXPECT_EQ(gReader.view->area.width, 608);
    gReader.settings.font.fontSize = 20;
    // The column is measured in ems, so a new font size has to place it again: 38 * 20 = 760 wide,
    // starting at (1400 - 760) / 2 = 320.
    ApplyFontKeepingPlace(window);
    EXPECT_EQ(gReader.view->area.left, 320);
    EXPECT_EQ(gReader.view->area.width, 760);
}

// A click in the margins beside the reading column pages as one in the column does: the left
// margin counts as the column's left half, the right margin as its right half.
TEST_F(TextWindowTest, ClicksBesideTheReadingColumnPage) {
    // The column covers 396 to 1004, so x at 20 and 1380 both fall in the margins. The text runs
    // from row 26 to 222 with its middle at 124, which puts y at 60 in the upper half and 200 in
    // the lower, above the title bar.
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t x, y;
        int32_t rowsMoved;  // sign only: -1 back, 1 forward
    } cases[] = {
        {"left margin, left and right halves", kDefaultFlags & ~FlagTapVertical, 20, 100, -1},
        {"right margin, left and right halves", kDefaultFlags & ~FlagTapVertical, 1380, 100, 1},
        {"left margin, upper half", kDefaultFlags, 20, 60, -1},
        {"right margin, lower half", kDefaultFlags, 1380, 200, 1},
    };
    FixtureEdition verses(VerseLesson);
    gReader.settings.readingColumn = 38;
    gReader.settings.font.fontSize = 16;
    window.size = {1400, 240};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DestroyView(gReader.view);
        Open(kCheshvan20);
        ASSERT_NE(gReader.view, nullptr);
        ASSERT_GT(gReader.view->area.left, 20);
        gReader.settings.flags = c.flags;
        // Moves off the first row, since a page back from the very top would have nowhere to go
        // and would look like a tap that was ignored.
        ScrollBy(gReader.view.get(), 3);
        const int32_t before = gReader.view->topRow;
        HandleTap(window, c.x, c.y);
        const int32_t moved = gReader.view->topRow - before;
        // Reduces the movement to its sign, -1, 0 or 1, because the size of a page depends on the
        // layout. A tap that did nothing gives 0 and fails each case.
        EXPECT_EQ((moved > 0) - (moved < 0), c.rowsMoved) << "moved " << moved;
    }
}

// A half em, rounded up, is kept on each side: for an em of 15 that is 8, so 500 gives 500 - 16 =
// 484. At 17 one pixel of column is left; at 16 none would be, so the margins are given up and the
// whole width is used. An em of 0, or a measure of 0 or less, also gives the whole width.
TEST(ReadingColumn, PlacesAColumnOfAtMostTheMeasure) {
    struct Case {
        int32_t width, em, columnEm;
        ColumnSpan expected;
    } cases[] = {
        {1000, 16, 38, {196, 608}}, {500, 16, 38, {8, 484}},   {500, 15, 38, {8, 484}},
        {17, 16, 38, {8, 1}},       {16, 16, 38, {0, 16}},     {1000, 16, 0, {0, 1000}},
        {1000, 0, 38, {0, 1000}},   {1000, 16, -3, {0, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.em << " " << c.columnEm);
        EXPECT_EQ(PlaceReadingColumn(c.width, c.em, c.columnEm), c.expected);
    }
}

}  // namespace

TEST_F(TextWindowTest, TheTitleBarTakesTheThemesColours) {
    for (Theme theme : {Theme::Sepia, Theme::Dark}) {
        ApplyTheme(theme, false);
        Open(kCheshvan20);
        RecordingSurface& surface = *window.OwnSurface();
        surface.ops.clear();
        PaintWindow(nullptr, window);
        const Palette& p = PaletteOf(theme, false);
        const DrawOp* bar = nullptr;
        const DrawOp* title = nullptr;
        for (const DrawOp& op : surface.ops) {
            // The bar is found by its place, not its colour, since the colour is what is being
            // tested.
            if (op.kind == DrawOpKind::Fill && op.rect == Rect{0, 250, 240, 268}) bar = &op;
            if (op.kind == DrawOpKind::TextCentred && op.text == u"20 Cheshvan, 5768") title = &op;
        }
        // The theme is global, so Light is put back before the assertions: a failed ASSERT returns
        // at once and would otherwise leave the later tests in this theme.
        ApplyTheme(Theme::Light, false);
        ASSERT_NE(bar, nullptr) << ThemeName(theme);
        EXPECT_EQ(bar->colour, p.titleBar) << ThemeName(theme);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->colour, p.titleText) << ThemeName(theme);
        EXPECT_EQ(surface.TextColour(), kBlack) << "the view's colour comes back";
        DestroyView(gReader.view);
    }
}
