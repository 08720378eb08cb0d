// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The image surface: text is drawn exactly where it was measured, Windows-1252 glyphs, cell
// heights, fits, clipping and high-DPI pictures.
#include "qt/platform/qt_surface.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "edition_fixture.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/text_window.h"
#include "textview/view_draw.h"
#include "window_fixture.h"

namespace {

// Leftmost and rightmost columns with a pixel darker than mid-grey, or {-1, -1}.
std::pair<int, int> InkColumns(const QImage& image, const QRect& within) {
    // Both stay -1 when no column has ink, so a caller that expects a first column of 0 or more
    // also proves that something was drawn.
    int first = -1, last = -1;
    for (int x = within.left(); x <= within.right(); ++x) {
        for (int y = within.top(); y <= within.bottom(); ++y) {
            // Pale edge pixels of smoothed glyphs stay at 128 or above and are not counted as ink.
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0) first = x;
                // One dark pixel settles a column; the break goes on to the next. QRect::right()
                // is the last column inside, hence the <= in both loops.
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// Draws one text whole and once more character by character, each at the sum of the widths before
// it. Equal pictures mean that the lesson's layout can add up measured widths and trust where the
// glyphs land.
TEST(QtSurface, RunIsDrawnAtTheMeasuredAdvances) {
    QtSurface whole(nullptr), pieces(nullptr);
    for (QtSurface* s : {&whole, &pieces}) {
        s->Resize(QSize(600, 40), 1.0);
        s->SelectFont(s->CreateFont(u"", 16, kWeightNormal));
        // Each piece's opaque cell would erase its neighbour's overhang.
        s->SetBackgroundMode(BackgroundMode::Transparent);
    }
    // Pairs such as "AV" and "fj" are the ones a font would kern or join, which would move glyphs
    // away from the sum of their single widths.
    const std::u16string text = u"Wavy fjords: quick ijk Tevet, \x93quoted\x94 \x95 AVAWAY.";
    whole.DrawTextAt(5, 5, text);
    int32_t x = 5;
    for (char16_t c : text) {
        const std::u16string one(1, c);
        pieces.DrawTextAt(x, 5, one);
        x += pieces.MeasureText(one).width;
    }
    // The single widths must add up to the width of the whole, with no rounding left over.
    EXPECT_EQ(x - 5, whole.MeasureText(text).width);
    EXPECT_TRUE(whole.Image() == pieces.Image()) << "glyphs moved away from their measured places";
}

TEST(QtSurface, NoInkBeyondTheMeasuredWidth) {
    QtSurface s(nullptr);
    s.Resize(QSize(800, 40), 1.0);
    s.SelectFont(s.CreateFont(u"", 18, kWeightBold));
    const std::u16string text = u"The lesson of the day, measured and drawn alike";
    const TextExtent extent = s.MeasureText(text);
    s.DrawTextAt(10, 5, text);
    const auto [first, last] = InkColumns(s.Image(), QRect(0, 0, 800, 40));
    ASSERT_GE(first, 10);
    // With a width of 400, the last inked column has to lie from 399 to 410: one column over the
    // end at most, and no more than 11 short of it, so a width measured far too large fails as
    // well.
    EXPECT_LT(last, 10 + extent.width + 1);
    EXPECT_GT(last, 10 + extent.width - 12);
}

TEST(QtSurface, FitCountsWholeCharactersWithinTheRoom) {
    QtSurface s(nullptr);
    // No Resize here: the surface has to measure before it has been given a size.
    s.SelectFont(s.CreateFont(u"", 14, kWeightNormal));
    const std::u16string text = u"abcdef";
    const int32_t three = s.MeasureText(u"abc").width;
    EXPECT_EQ(s.FitText(text, three).count, 3);
    EXPECT_EQ(s.FitText(text, three).width, three);
    // With one pixel less than "abc" needs, the third character no longer counts, not even in
    // part.
    EXPECT_EQ(s.FitText(text, three - 1).count, 2);
    EXPECT_EQ(s.FitText(text, 0).count, 0);
    EXPECT_EQ(s.FitText(text, 100000).count, 6);
}

TEST(QtSurface, HeightIsTheCellHeightAndBoldIsWider) {
    QtSurface s(nullptr);
    for (int32_t height : {10, 14, 20, 28}) {
        s.SelectFont(s.CreateFont(u"", height, kWeightNormal));
        const FontMetrics m = s.GetFontMetrics();
        // The font may fall short of the asked height by two pixels but never exceed it: for 20, a
        // height of 18 to 20 passes.
        EXPECT_LE(m.charHeight, height);
        EXPECT_GE(m.charHeight, height - 2) << height;
        EXPECT_GT(m.maxCharWidth, 0);
    }
    const FontHandle normal = s.CreateFont(u"", 20, kWeightNormal);
    const FontHandle bold = s.CreateFont(u"", 20, kWeightBold);
    s.SelectFont(normal);
    const int32_t w = s.MeasureText(u"Heading Words").width;
    s.SelectFont(bold);
    EXPECT_GT(s.MeasureText(u"Heading Words").width, w);
    // Releasing the selected font falls back to the initial one.
    s.ReleaseFont(bold);
    EXPECT_NE(s.SelectedFont(), bold);
    EXPECT_EQ(s.SelectFont(FontHandle::None), s.SelectedFont());
}

TEST(QtSurface, HighBytesUseTheirWindows1252Glyphs) {
    // The bytes 0x80 to 0x9F are where Windows-1252 parts from Latin-1. 0x81 has no character
    // there and comes back unchanged, and 0xE9 is the same in both.
    EXPECT_EQ(DisplayCharacter(0x95), u'\u2022');
    EXPECT_EQ(DisplayCharacter(0x92), u'\u2019');
    EXPECT_EQ(DisplayCharacter(0x80), u'\u20AC');
    EXPECT_EQ(DisplayCharacter(0x81), u'\x81');
    EXPECT_EQ(DisplayCharacter(0xE9), u'\xE9');
    QtSurface s(nullptr);
    s.Resize(QSize(100, 40), 1.0);
    const FontHandle f = s.CreateFont(u"", 20, kWeightNormal);
    s.SelectFont(f);
    // The expected width comes from the font itself, for U+2022. Byte 0x95 has to be measured as
    // that glyph and not as a control character.
    const double bullet = QFontMetricsF(s.FontOf(f)).horizontalAdvance(QChar(0x2022));
    EXPECT_NEAR(s.MeasureText(u"\x95").width, bullet, 1.0);
    s.DrawTextAt(10, 5, u"\x95");
    const auto [first, last] = InkColumns(s.Image(), QRect(0, 0, 100, 40));
    EXPECT_GE(first, 10) << "the bullet draws nothing";
}

TEST(QtSurface, CentredTextIsClippedToItsRectangle) {
    QtSurface s(nullptr);
    s.Resize(QSize(300, 40), 1.0);
    s.SelectFont(s.CreateFont(u"", 16, kWeightNormal));
    const Rect rect{100, 5, 160, 35};
    s.DrawTextCentred(rect, u"A date title far too long for its bar");
    // The whole width is searched, not just the rectangle, so ink that spilled out on either side
    // would be found.
    const auto [first, last] = InkColumns(s.Image(), QRect(0, 0, 300, 40));
    EXPECT_GE(first, 100);
    // The right edge of a Rect is exclusive: for 100 to 160 the last column is 159.
    EXPECT_LE(last, 159);
    // Short text sits in the middle.
    QtSurface t(nullptr);
    t.Resize(QSize(300, 40), 1.0);
    t.SelectFont(t.CreateFont(u"", 16, kWeightNormal));
    t.DrawTextCentred({0, 0, 300, 40}, u"II");
    const auto [a, b] = InkColumns(t.Image(), QRect(0, 0, 300, 40));
    // The middle of the ink may be 4 pixels off 150. Ink from 146 to 153, for example, has its
    // middle at 149.5.
    EXPECT_NEAR((a + b) / 2.0, 150.0, 4.0);
}

TEST(QtSurface, HighDpiPictureKeepsLogicalCoordinates) {
    QtSurface s(nullptr);
    // At a ratio of 2 the 50 by 30 surface is backed by 100 by 60 pixels, while drawing calls
    // still use the logical size.
    s.Resize(QSize(50, 30), 2.0);
    const QImage& image = s.Image();
    EXPECT_EQ(image.size(), QSize(100, 60));
    s.FillRect({10, 10, 20, 20}, kBlue);
    const QImage& drawn = s.Image();
    // Logical 10 to 20 covers the pixels 20 to 39, so 39 is still blue and 40 is already white.
    EXPECT_EQ(QColor(drawn.pixel(20, 20)), QColor(Qt::blue));
    EXPECT_EQ(QColor(drawn.pixel(39, 39)), QColor(Qt::blue));
    EXPECT_EQ(QColor(drawn.pixel(40, 40)), QColor(Qt::white));
    s.FrameRect({0, 0, 50, 30}, kBlack);
    // The frame reaches the very last pixel, and the middle of the picture stays white because
    // only the border is drawn.
    EXPECT_EQ(QColor(s.Image().pixel(99, 59)), QColor(Qt::black));
    EXPECT_EQ(QColor(s.Image().pixel(50, 30)), QColor(Qt::white));
}

TEST(QtSurface, OpaqueTextFillsItsCellsTransparentDoesNot) {
    QtSurface s(nullptr);
    s.Resize(QSize(100, 40), 1.0);
    s.FillRect({0, 0, 100, 40}, kCyan);
    s.SelectFont(s.CreateFont(u"", 16, kWeightNormal));
    s.SetBackgroundColour(kYellow);
    s.DrawTextAt(0, 0, u"i");
    // The pixel lies in the cell of the "i" but off its strokes, so it shows the background:
    // yellow when opaque, and the cyan from before when transparent.
    EXPECT_EQ(QColor(s.Image().pixel(0, 1)), QColor(Qt::yellow));
    s.SetBackgroundMode(BackgroundMode::Transparent);
    s.DrawTextAt(50, 0, u"i");
    EXPECT_EQ(QColor(s.Image().pixel(50, 1)), QColor(Qt::cyan));
}

TEST(QtSurface, MonoBitmapSetBitsAreBlack) {
    QtSurface s(nullptr);
    s.Resize(QSize(20, 20), 1.0);
    const uint8_t bits[] = {0x80, 0x40};  // 9 pixels wide: stride 2, one row
    s.DrawBitmap({9, 1, 2, bits}, 3, 4);
    EXPECT_EQ(QColor(s.Image().pixel(3, 4)), QColor(Qt::black));
    EXPECT_EQ(QColor(s.Image().pixel(4, 4)), QColor(Qt::white));
    // The set bit of the second byte, 0x40, is pixel 9, and a row 9 wide ends at pixel 8. It is
    // padding and must not be drawn, so x = 3 + 9 = 12 stays white.
    EXPECT_EQ(QColor(s.Image().pixel(3 + 8 + 1, 4)), QColor(Qt::white));
}

TEST(QtSurface, LaidOutLinesStayInsideTheirWidthWhenDrawn) {
    QtSurface s(nullptr);
    s.Resize(QSize(400, 900), 1.0);
    std::vector<FixtureParagraph> paragraphs = {{0xCC, 0, "Deuteronomy 16"}};
    for (int i = 1; i <= 12; ++i) {
        // Wide capitals, kerning pairs and high bytes are mixed so that an error in measuring
        // would add up along a line.
        paragraphs.push_back({0x81, 64,
                              std::to_string(i) +
                                  " WWW Observe the month of Abib, "
                                  "and keep the Passover\x92s feast; fjords, "
                                  "wavy-lined AVAWAY \x93quotes\x94 and \x95 bullets."});
    }
    const std::vector<uint8_t> bytes = LessonBytes(paragraphs);
    LessonText text;
    // LessonText owns its bytes, so the fixture's are copied into an array of its own, and the
    // size has to be set to match.
    text.bytes = std::make_unique<uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), text.bytes.get());
    text.size = static_cast<uint32_t>(bytes.size());
    const Rect area{20, 10, 317, 890};
    auto view = CreateView(&s, &area, FontChoice{}, 100);
    ASSERT_TRUE(view);
    ASSERT_EQ(LayoutText(view.get(), &text, OldText::Release), ViewStatus::Ok);
    // The 13 paragraphs must give more than 24 lines, so the text really wraps and there are line
    // ends to check.
    ASSERT_GT(view->lineCount, 24);
    for (uint32_t i = 0; i < view->lineCount; ++i) {
        const ViewLine& line = view->lines[i];
        // First the widths that the layout worked out are held against the edge, then, after
        // drawing, the ink itself.
        EXPECT_LE(line.x + line.width, area.right) << "line " << i;
    }
    ASSERT_EQ(DrawView(view.get(), Background::Erase), ViewStatus::Ok);
    const QImage& picture = s.Image();
    // Searches all 400 columns, so ink to the right of the text area is caught.
    const auto [first, last] = InkColumns(picture, QRect(0, 0, 400, 900));
    EXPECT_GE(first, 0);
    EXPECT_LE(last, area.right) << "ink beyond the text area's right edge";
    DestroyView(view);
}

// Full lines of text, many screenfuls.
std::vector<uint8_t> DenseLesson(LessonId) {
    // The same 60 paragraphs serve for any lesson asked for.
    std::vector<FixtureParagraph> p;
    for (int i = 0; i < 60; ++i) {
        p.push_back({0x81, 0,
                     "WWW MMM the lesson of the day runs on and on across the page, "
                     "wide letters filling every line to its right edge " +
                         std::to_string(i)});
    }
    return LessonBytes(p);
}

// Pixels of the picture that are not white and lie in neither rectangle.
int StrayPixels(const QImage& image, const QRect& a, const QRect& b) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (a.contains(x, y) || b.contains(x, y)) continue;
            // Any tint other than pure white counts, even the pale edge of a glyph, which makes
            // this stricter than InkColumns.
            n += image.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    return n;
}

// Draws a day at one size, resizes as the window would, and draws again. Every pixel outside the
// new text area and title has to be white, so nothing of the old picture may survive in the
// margins.
TEST(QtSurface, AfterAResizeOnlyTheTextAndTitleAreDrawn) {
    struct Case {
        const char* name;
        int32_t menuBarOnBottom;
        ClientSize from, to;
    } cases[] = {
        {"narrower, menu bar on top", 0, {600, 500}, {420, 500}},
        {"shorter, menu bar on top", 0, {600, 500}, {600, 380}},
        {"shorter, menu bar at the bottom", 1, {600, 500}, {600, 380}},
        {"narrower and shorter, menu bar at the bottom", 1, {600, 500}, {420, 380}},
    };
    FixtureEdition edition(DenseLesson);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh reader records, so the edition is installed again and the
        // device values are set before the day is shown.
        ResetReaderRecords();
        edition.Install();
        gReader.device.surroundingGutter = 6;
        gReader.device.menuBarOnBottom = c.menuBarOnBottom;
        QtSurface surface(nullptr);
        surface.Resize(QSize(c.from.width, c.from.height), 1.0);
        RecordingWindowHost window(c.from, &surface);
        ShowDay(window, HebrewToFixed(8, 20, 5768));
        ASSERT_TRUE(gReader.view && gReader.view->text);
        PaintWindow(&surface, window);

        // The old picture cut to the new size, copied before Resize replaces it. It is the
        // control: it must have ink where the new margins are, or finding none there later would
        // prove nothing.
        const QImage old = surface.Image().copy(0, 0, c.to.width, c.to.height);

        // What the window does on a size change: a picture of the new size, the new places,
        // then its paint.
        surface.Resize(QSize(c.to.width, c.to.height), 1.0);
        window.size = c.to;
        ResizeView(window, c.to.width, c.to.height);
        PaintWindow(&surface, window);

        // Read after the resize, so these are the new places of the text and the title.
        const ViewArea& a = gReader.view->area;
        const QRect area(a.left, a.top, a.width, a.height);
        const TitleBarRect& t = gReader.textWindow.titleBar;
        const QRect title(t.left, t.top, t.width, t.height);
        ASSERT_GT(StrayPixels(old, area, title), 0) << "no old text where the margins are now";
        const QImage& picture = surface.Image();
        ASSERT_EQ(picture.size(), QSize(c.to.width, c.to.height));
        EXPECT_EQ(StrayPixels(picture, area, title), 0);
        // An empty picture would have no stray pixels either, so there must be ink in the text
        // area too.
        EXPECT_GE(InkColumns(picture, area).first, 0) << "no text drawn";
        // The view goes before its surface, which is local to this round, and before the next
        // round resets the records.
        DestroyView(gReader.view);
    }
}

}  // namespace
