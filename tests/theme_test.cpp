// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The themes: their names, the contrast of their text, and their colours in the text area.
#include "settings/theme.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "textview/text_window.h"
#include "textview/view_draw.h"
#include "view_fixture.h"

namespace {

// System is left out because it has no look of its own: NamesAndTheDesktopsChoice shows it taking
// the page of Dark or of Light, as the desktop flag says.
constexpr Theme kDrawnThemes[] = {Theme::Light, Theme::Sepia, Theme::Dark};

// The palette in use is process-wide, so a test that applies a theme has to undo it. The
// destructor goes back to Light rather than to the theme before, so scopes must not be nested.
// LightIsTheReadersOriginalLook reads gPalette and relies on this whatever the order of the tests.
struct ScopedTheme {
    explicit ScopedTheme(Theme theme, bool desktopDark = false) { ApplyTheme(theme, desktopDark); }
    ~ScopedTheme() { ApplyTheme(Theme::Light, false); }
};

// Keeps the order of drawing, so an index into the result says which text was drawn first. The
// operations are copied and outlive a later clear of the surface.
std::vector<DrawOp> TextOps(const RecordingSurface& surface) {
    std::vector<DrawOp> out;
    for (const DrawOp& op : surface.ops) {
        if (op.kind == DrawOpKind::TextAt || op.kind == DrawOpKind::TextCentred) out.push_back(op);
    }
    return out;
}

}  // namespace

TEST(Theme, ContrastRatiosFollowTheFormula) {
    // Relative luminance runs from 0 for black to 1 for white, and 0.05 is added to both sides:
    // 1.05 / 0.05 = 21, the largest ratio there is. Equal colours give 1, and the lighter one is
    // always on top, so the order of the arguments does not matter.
    EXPECT_DOUBLE_EQ(ContrastRatio(kBlack, kWhite), 21.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(kWhite, kWhite), 1.0);
    EXPECT_DOUBLE_EQ(ContrastRatio(kWhite, kBlack), ContrastRatio(kBlack, kWhite));
    // A mid grey of 0x76 on white is the well-known 4.54:1.
    EXPECT_NEAR(ContrastRatio({0x76, 0x76, 0x76}, kWhite), 4.54, 0.01);
}

// Body text needs 7:1 against its page; the other pairs are read as well and need it too,
// except headings, which are large and bold (4.5:1).
TEST(Theme, EveryThemeKeepsItsTextReadable) {
    struct Pair {
        const char* what;
        Colour Palette::*ink;
        Colour Palette::*ground;
        double least;
    };
    const Pair pairs[] = {
        {"body text", &Palette::text, &Palette::page, 7.0},
        {"heading", &Palette::heading, &Palette::page, 4.5},
        {"title", &Palette::titleText, &Palette::titleBar, 7.0},
        {"search mark", &Palette::markText, &Palette::markBack, 7.0},
        {"selection", &Palette::selectText, &Palette::selectBack, 7.0},
        {"calendar", &Palette::ink, &Palette::paper, 7.0},
        {"read aloud", &Palette::text, &Palette::readBack, 7.0},
        {"read heading", &Palette::heading, &Palette::readBack, 4.5},
        {"said sentence", &Palette::text, &Palette::sayBack, 7.0},
        // Not text: the stripe only has to stand out from the page.
        {"read stripe", &Palette::readBar, &Palette::page, 3.0},
    };
    for (Theme theme : kDrawnThemes) {
        const Palette& p = PaletteOf(theme, false);
        for (const Pair& pair : pairs) {
            const double ratio = ContrastRatio(p.*pair.ink, p.*pair.ground);
            std::printf("%-6s %-12s %5.2f:1\n", std::string(ThemeName(theme)).c_str(), pair.what,
                        ratio);
            EXPECT_GE(ratio, pair.least) << ThemeName(theme) << " " << pair.what;
        }
    }
    // The sentence's mark is the stronger one: further from the page than its paragraph's band,
    // in every theme, high contrast too.
    for (const DesktopLook look : {DesktopLook{false, false}, DesktopLook{true, true}}) {
        for (Theme theme : {Theme::Light, Theme::Sepia, Theme::Dark, Theme::HighContrast}) {
            const Palette& p = PaletteOf(theme, look);
            const auto distance = [&](Colour c) {
                return std::abs(c.red - p.page.red) + std::abs(c.green - p.page.green) +
                       std::abs(c.blue - p.page.blue);
            };
            EXPECT_GT(distance(p.sayBack), distance(p.readBack) + 30) << ThemeName(theme);
            EXPECT_GE(ContrastRatio(p.text, p.sayBack), 7.0) << ThemeName(theme);
        }
    }
}

// Highlighted verses stay readable in every theme, the four colours differ from the page and
// from each other, and the mark of a note stands out from the page.
TEST(Theme, HighlightsAndNoteMarksWorkInEveryTheme) {
    for (Theme theme : kDrawnThemes) {
        SCOPED_TRACE(ThemeName(theme));
        const Palette& p = PaletteOf(theme, false);
        for (size_t i = 0; i < p.highlight.size(); ++i) {
            EXPECT_GE(ContrastRatio(p.text, p.highlight[i]), 7.0) << "colour " << i;
            EXPECT_GE(ContrastRatio(p.highlight[i], p.page), 1.15) << "colour " << i;
            for (size_t k = 0; k < i; ++k) {
                const Colour a = p.highlight[i], b = p.highlight[k];
                EXPECT_GE(std::abs(a.red - b.red) + std::abs(a.green - b.green) +
                              std::abs(a.blue - b.blue),
                          60)
                    << "colours " << k << " and " << i;
            }
        }
        EXPECT_GE(ContrastRatio(p.noteMark, p.page), 3.0);
    }
}

TEST(Theme, LightIsTheReadersOriginalLook) {
    const Palette& light = PaletteOf(Theme::Light, false);
    EXPECT_EQ(light.text, kBlack);
    EXPECT_EQ(light.page, kWhite);
    EXPECT_EQ(light.heading, kHeadingColour);
    EXPECT_EQ(light.rule, kBlack);
    EXPECT_EQ(light.titleBar, kTitleBarColour);
    EXPECT_EQ(light.markText, kMarkTextColour);
    EXPECT_EQ(light.markBack, kMarkBackColour);
    EXPECT_EQ(light.ink, kBlack);
    EXPECT_EQ(light.paper, kWhite);
    EXPECT_TRUE(light.systemFace);
    EXPECT_EQ(gPalette.page, kWhite) << "Light until a theme is applied";
}

TEST(Theme, NamesAndTheDesktopsChoice) {
    for (Theme theme :
         {Theme::Light, Theme::Sepia, Theme::Dark, Theme::System, Theme::HighContrast}) {
        const std::string_view name = ThemeName(theme);
        Theme back = Theme::Light;
        ASSERT_TRUE(ThemeFromName(std::u16string(name.begin(), name.end()), &back)) << name;
        EXPECT_EQ(back, theme);
    }
    Theme t = Theme::Sepia;
    EXPECT_TRUE(ThemeFromName(u"DARK", &t));
    EXPECT_EQ(t, Theme::Dark);
    t = Theme::Sepia;
    EXPECT_FALSE(ThemeFromName(u"night", &t));
    EXPECT_FALSE(ThemeFromName(u"", &t));
    EXPECT_FALSE(ThemeFromName(u"darker", &t));
    EXPECT_EQ(t, Theme::Sepia);
    EXPECT_EQ(PaletteOf(Theme::System, true).page, PaletteOf(Theme::Dark, false).page);
    EXPECT_EQ(PaletteOf(Theme::System, false).page, kWhite);
    // Old settings stored the themes by number; those numbers keep their meaning.
    EXPECT_EQ(static_cast<int>(Theme::System), 3);
    EXPECT_EQ(ThemeName(Theme::HighContrast), "high-contrast");
    EXPECT_EQ(ThemeName(static_cast<Theme>(kThemeCount - 1)), "high-contrast");
}

// High contrast is black on white, or white on black on a dark desktop; System takes it when
// the desktop asks for more contrast, whatever its scheme.
TEST(Theme, HighContrastKeepsEveryTextAtFifteenToOne) {
    struct Case {
        const char* what;
        Theme theme;
        DesktopLook desktop;
        Colour page;
    };
    const Case cases[] = {
        {"light", Theme::HighContrast, {false, false}, kWhite},
        {"dark", Theme::HighContrast, {true, false}, kBlack},
        {"system light", Theme::System, {false, true}, kWhite},
        {"system dark", Theme::System, {true, true}, kBlack},
    };
    struct Pair {
        const char* what;
        Colour Palette::*ink;
        Colour Palette::*ground;
    };
    const Pair pairs[] = {
        {"body text", &Palette::text, &Palette::page},
        {"heading", &Palette::heading, &Palette::page},
        {"title", &Palette::titleText, &Palette::titleBar},
        {"search mark", &Palette::markText, &Palette::markBack},
        {"selection", &Palette::selectText, &Palette::selectBack},
        {"calendar", &Palette::ink, &Palette::paper},
        {"read aloud", &Palette::text, &Palette::readBack},
        {"note mark", &Palette::noteMark, &Palette::page},
        {"read stripe", &Palette::readBar, &Palette::page},
        {"rule", &Palette::rule, &Palette::page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Palette& p = PaletteOf(c.theme, c.desktop);
        EXPECT_EQ(p.page, c.page);
        EXPECT_TRUE(p.shapes);
        for (const Pair& pair : pairs) {
            const double ratio = ContrastRatio(p.*pair.ink, p.*pair.ground);
            std::printf("high contrast %-12s %-12s %5.2f:1\n", c.what, pair.what, ratio);
            EXPECT_GE(ratio, 15.0) << pair.what;
        }
        for (size_t i = 0; i < p.highlight.size(); ++i) {
            const double ratio = ContrastRatio(p.text, p.highlight[i]);
            std::printf("high contrast %-12s highlight %zu  %5.2f:1\n", c.what, i + 1, ratio);
            EXPECT_GE(ratio, 15.0) << "highlight " << i + 1;
        }
    }
    // Without the desktop's wish, System stays as it was.
    EXPECT_FALSE(PaletteOf(Theme::System, DesktopLook{true, false}).shapes);
    EXPECT_EQ(PaletteOf(Theme::System, DesktopLook{true, false}), PaletteOf(Theme::Dark, false));
}

// In high contrast every mark has a shape of its own, drawn in the text colour: the search hit a
// frame, each highlight colour its own line, the note mark a hollow box; the other themes draw
// colours only.
TEST(Theme, HighContrastTellsMarksApartByShape) {
    static const ViewDecorations* decorations = nullptr;
    ViewDecorations found;
    decorations = &found;
    gViewDecorator = [](const LessonView&, ViewDecorations* out) { *out = *decorations; };
    struct Shape {
        int frames = 0;
        std::vector<int> lineFills;  // per highlight: fills in the text colour under its run
    };
    const auto draw = [&](Theme theme) {
        const ScopedTheme scoped(theme);
        ViewFixture f;
        TextBuilder b;
        std::vector<uint16_t> at;
        for (int i = 0; i < 5; ++i) at.push_back(b.Add(0x01, 0, "some verse text here"));
        EXPECT_EQ(f.Layout(b), ViewStatus::Ok);
        found.highlights.clear();
        for (uint8_t c = 1; c <= 4; ++c) found.highlights.push_back({at[c - 1u], at[c], c});
        found.noteMarks = {at[4]};
        f.view->markStart = at[4] + 5;
        f.view->markEnd = at[4] + 10;
        f.surface.ops.clear();
        EXPECT_EQ(DrawView(f.view.get(), Background::Erase), ViewStatus::Ok);
        Shape shape;
        shape.lineFills.assign(4, 0);
        int run = -1;
        for (const DrawOp& op : f.surface.ops) {
            if (op.kind == DrawOpKind::TextCentred || op.kind == DrawOpKind::TextAt) {
                run = -1;
                for (size_t i = 0; i < 4; ++i) {
                    if (op.background == gPalette.highlight[i]) run = static_cast<int>(i);
                }
            } else if (op.kind == DrawOpKind::Frame && op.colour == gPalette.text) {
                ++shape.frames;
            } else if (op.kind == DrawOpKind::Fill && op.colour == gPalette.text && run >= 0) {
                ++shape.lineFills[static_cast<size_t>(run)];
            }
        }
        return shape;
    };
    const Shape contrast = draw(Theme::HighContrast);
    EXPECT_EQ(contrast.frames, 2) << "the search hit and the note mark are frames";
    // One line, two lines, dots and dashes: four different counts of strokes.
    EXPECT_EQ(contrast.lineFills[0], 1);
    EXPECT_EQ(contrast.lineFills[1], 2);
    EXPECT_GT(contrast.lineFills[2], contrast.lineFills[3]);
    EXPECT_GT(contrast.lineFills[3], 2);
    const Shape light = draw(Theme::Light);
    EXPECT_EQ(light.frames, 0);
    EXPECT_EQ(light.lineFills, std::vector<int>(4, 0));
    gViewDecorator = nullptr;
}

TEST(Theme, TheTextAreaIsDrawnInTheThemesColours) {
    for (Theme theme : kDrawnThemes) {
        const ScopedTheme scoped(theme);
        const Palette& p = PaletteOf(theme, false);
        ViewFixture f;
        TextBuilder b;
        b.Add(0xCC, 0, "Title");
        const uint16_t at = b.Add(0x01, 0, "hello world");
        ASSERT_EQ(f.Layout(b), ViewStatus::Ok);
        f.view->markStart = at + 6;
        f.view->markEnd = at + 11;
        // Selected from the end of "hello" back to its start.
        f.view->selectAnchor = at + 5;
        f.view->selectActive = at;
        f.surface.ops.clear();
        ASSERT_EQ(DrawView(f.view.get(), Background::Erase), ViewStatus::Ok);
        ASSERT_FALSE(f.surface.ops.empty());
        EXPECT_EQ(f.surface.ops[0].kind, DrawOpKind::Fill);
        EXPECT_EQ(f.surface.ops[0].colour, p.page) << ThemeName(theme);
        const std::vector<DrawOp> texts = TextOps(f.surface);
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0].colour, p.heading) << ThemeName(theme);
        EXPECT_EQ(texts[1].text, u"hello world");
        EXPECT_EQ(texts[1].colour, p.text) << ThemeName(theme);
        EXPECT_EQ(texts[1].background, p.page) << ThemeName(theme);
        EXPECT_EQ(texts[2].text, u"world");
        EXPECT_EQ(texts[2].colour, p.markText) << ThemeName(theme);
        EXPECT_EQ(texts[2].background, p.markBack) << ThemeName(theme);
        EXPECT_EQ(texts[3].text, u"hello");
        EXPECT_EQ(texts[3].colour, p.selectText) << ThemeName(theme);
        EXPECT_EQ(texts[3].background, p.selectBack) << ThemeName(theme);
    }
}
