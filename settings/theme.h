// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader's colour themes: which one is chosen, and the colours each gives the text area, the
// title bar, the search mark and the drawn canvases of the dialogs.
#pragma once
#ifndef DAYLEAF_SEES_SETTINGS
#error "settings/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/surface.h"

// Stored by number in old settings: a new theme goes after the last.
enum class Theme : uint8_t { Light, Sepia, Dark, System, HighContrast };
inline constexpr int kThemeCount = 5;

struct Palette {
    Colour text;       // body text
    Colour page;       // the text area's background
    Colour heading;    // large bold text
    Colour rule;       // the line under a heading
    Colour titleBar;   // the date bar above the text
    Colour titleText;  // the date on it
    Colour markText;   // a search hit
    Colour markBack;
    Colour ink;               // the calendar's lines and figures
    Colour paper;             // the calendar's cells
    Colour face;              // the drawn dialogs' background, unless systemFace
    bool systemFace = false;  // the platform's button face instead of face
    bool dark = false;        // light images on dark ground (the bar's buttons)
    Colour readBack;          // behind the paragraph being read aloud
    Colour readBar;           // the stripe left of it
    Colour selectText;        // selected text
    Colour selectBack;
    // Behind highlighted verses: yellow, green, blue, pink; the body text on each keeps a
    // contrast of 7:1 at least.
    std::array<Colour, 4> highlight;
    Colour noteMark;  // the mark beside a verse with a note (3:1 at least on the page)
    // Marks told apart by shape as well: a frame round a search hit, a line of its own under
    // each highlight colour, a hollow note mark.
    bool shapes = false;
    // Behind the sentence being said, inside the band: further from the page than the band, the
    // body text on it at 7:1 at least.
    Colour sayBack;
    friend bool operator==(const Palette&, const Palette&) = default;
};

// The stored names: "light", "sepia", "dark", "system", "high-contrast".
std::string_view ThemeName(Theme theme);
// What menus call the theme: "Light", "Sepia", "Dark", "System".
std::string_view ThemeLabel(Theme theme);
// False for a name that is no theme (case-insensitive otherwise).
bool ThemeFromName(std::u16string_view name, Theme* theme);

// What the desktop asks for: dark colours, more contrast.
struct DesktopLook {
    bool dark = false;
    bool highContrast = false;
};

// The colours of a theme. System gives high contrast when the desktop asks for it, else Dark
// when the desktop is dark, else Light; high contrast is white on black on a dark desktop.
const Palette& PaletteOf(Theme theme, DesktopLook desktop);
inline const Palette& PaletteOf(Theme theme, bool desktopDark) {
    return PaletteOf(theme, DesktopLook{desktopDark, false});
}

// The colours everything draws with now; Light until ApplyTheme.
extern Palette gPalette;
// The palette of a fresh start, before any theme is applied.
void ResetPalette();
void ApplyTheme(Theme theme, DesktopLook desktop);
inline void ApplyTheme(Theme theme, bool desktopDark) {
    ApplyTheme(theme, DesktopLook{desktopDark, false});
}

// The text of a control that is off: the ink halfway to the face, still read but plainly fainter.
Colour DisabledInk(const Palette& palette);

// The drawn dialogs' background on this surface.
Colour FaceColour(const Surface& surface);

// The contrast ratio of two colours by their relative luminance, 1 .. 21.
double ContrastRatio(Colour a, Colour b);
