// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
#include "settings/theme.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Light is the reader's original look, colour for colour.
constexpr Palette kLight{
    kBlack,         kWhite,
    kBlue,          kBlack,
    kCyan,          kBlack,
    kBlue,          kYellow,
    kBlack,         kWhite,
    kWhite,         true,
    false,          {216, 230, 255},
    {0, 80, 200},   kWhite,
    {0, 70, 160},   {{{255, 238, 130}, {188, 238, 188}, {190, 218, 255}, {255, 200, 222}}},
    {0, 80, 200},   false,
    {162, 192, 241}};
// The values follow the field order of Palette with no names beside them: a field moved or
// inserted there shifts the colours here, often without a compile error. systemFace is false, so
// FaceColour gives this palette's own face.
constexpr Palette kSepia{
    {59, 42, 22},    {244, 236, 216},
    {122, 50, 0},    {122, 90, 50},
    {222, 203, 160}, {59, 42, 22},
    {59, 42, 22},    {235, 190, 80},
    {59, 42, 22},    {250, 244, 228},
    {232, 220, 192}, false,
    false,           {232, 216, 178},
    {122, 50, 0},    {250, 244, 228},
    {110, 45, 0},    {{{240, 214, 110}, {196, 222, 160}, {190, 210, 232}, {236, 192, 200}}},
    {122, 50, 0},    false,
    {222, 196, 140}};
// Body text is light here, so the four highlights are deep shades, still in the order yellow,
// green, blue, pink.
constexpr Palette kDark{{224, 224, 224},
                        {30, 30, 30},
                        {138, 180, 255},
                        {160, 160, 160},
                        {24, 72, 84},
                        {224, 240, 244},
                        {0, 0, 0},
                        {230, 200, 80},
                        {224, 224, 224},
                        {40, 40, 40},
                        {52, 52, 52},
                        false,
                        true,
                        {40, 56, 76},
                        {138, 180, 255},
                        {0, 0, 0},
                        {138, 180, 255},
                        {{{82, 68, 8}, {22, 74, 40}, {28, 56, 110}, {98, 34, 70}}},
                        {138, 180, 255},
                        false,
                        {34, 68, 120}};

// Black on white and white on black, every text at 15:1 or more; the marks carry shapes too.
constexpr Palette kContrastLight{
    kBlack,         kWhite,
    kBlack,         kBlack,
    kBlack,         kWhite,
    kBlack,         {255, 255, 0},
    kBlack,         kWhite,
    kWhite,         false,
    false,          {230, 230, 230},
    kBlack,         kWhite,
    kBlack,         {{{255, 240, 80}, {180, 245, 180}, {205, 232, 255}, {255, 215, 235}}},
    kBlack,         true,
    {172, 172, 172}};
// The title bar and the selection turn the page round, black on white, while a search hit is black
// on yellow.
constexpr Palette kContrastDark{
    kWhite, kBlack,        kWhite,
    kWhite, kWhite,        kBlack,
    kBlack, {255, 255, 0}, kWhite,
    kBlack, kBlack,        false,
    true,   {30, 30, 30},  kWhite,
    kBlack, kWhite,        {{{48, 36, 0}, {0, 38, 12}, {0, 12, 84}, {60, 0, 40}}},
    kWhite, true,          {86, 86, 86}};

// Indexed by the number of the Theme, so the order must be that of the enum. The array has a fixed
// size: a name left out would be an empty string, not an error.
constexpr std::string_view kNames[kThemeCount] = {"light", "sepia", "dark", "system",
                                                  "high-contrast"};
// Left without a size so that the assertion below counts the labels really written.
constexpr std::string_view kLabels[] = {"Light", "Sepia", "Dark", "System", "High Contrast"};
static_assert(std::size(kLabels) == kThemeCount, "every theme needs its label");

// Undoes the sRGB gamma to get linear light. Values up to 10 take the straight part (10 / 255 =
// 0.039); from 11 on (0.043) the power curve applies.
double Channel(uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1.
double Luminance(Colour c) {
    return 0.2126 * Channel(c.red) + 0.7152 * Channel(c.green) + 0.0722 * Channel(c.blue);
}

}  // namespace

// Holds a copy of a palette, so under Theme::System a change of the desktop's look shows only
// after another ApplyTheme.
Palette gPalette = kLight;

std::string_view ThemeName(Theme theme) {
    // A number beyond the last theme gets the name of Light, the palette PaletteOf gives it as
    // well.
    const auto i = static_cast<size_t>(theme);
    return i < kThemeCount ? kNames[i] : kNames[0];
}

std::string_view ThemeLabel(Theme theme) {
    const auto i = static_cast<size_t>(theme);
    return i < kThemeCount ? kLabels[i] : kLabels[0];
}

bool ThemeFromName(std::u16string_view name, Theme* theme) {
    for (int i = 0; i < kThemeCount; ++i) {
        const std::string_view known = kNames[i];
        // Equal lengths are what keep name[k] in range below.
        if (known.size() != name.size()) continue;
        bool same = true;
        for (size_t k = 0; k < known.size() && same; ++k) {
            char16_t c = name[k];
            // Only the given name is folded, so the entries of kNames must stay in lower case to
            // be found.
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
            same = c == static_cast<char16_t>(known[k]);
        }
        if (same) {
            *theme = static_cast<Theme>(i);
            return true;
        }
    }
    return false;
}

// Gives a reference to a constant that lasts for the whole run. The desktop's look matters only
// for System and HighContrast.
const Palette& PaletteOf(Theme theme, DesktopLook desktop) {
    switch (theme) {
        case Theme::Light: return kLight;
        case Theme::Sepia: return kSepia;
        case Theme::Dark: return kDark;
        case Theme::System:
            // High contrast is asked first, so a desktop that is dark as well gets kContrastDark
            // and not kDark.
            if (desktop.highContrast) return desktop.dark ? kContrastDark : kContrastLight;
            return desktop.dark ? kDark : kLight;
        case Theme::HighContrast: return desktop.dark ? kContrastDark : kContrastLight;
    }
    // Reached only by a number that is no Theme.
    return kLight;
}

void ResetPalette() { gPalette = kLight; }

void ApplyTheme(Theme theme, DesktopLook desktop) { gPalette = PaletteOf(theme, desktop); }

Colour DisabledInk(const Palette& palette) {
    // The sum is worked out as int, so it cannot overflow a byte, and the 1 rounds halves up: 59
    // and 232 give 292 / 2 = 146.
    const auto half = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b + 1) / 2); };
    return {half(palette.ink.red, palette.face.red), half(palette.ink.green, palette.face.green),
            half(palette.ink.blue, palette.face.blue)};
}

Colour FaceColour(const Surface& surface) {
    return gPalette.systemFace ? surface.ButtonFaceColour() : gPalette.face;
}

double ContrastRatio(Colour a, Colour b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The larger luminance goes on top, so the order of the colours does not matter. The 0.05
    // keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
