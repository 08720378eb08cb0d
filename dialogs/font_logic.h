// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The font dialog's decisions: the family and height lists with their first selections, the
// sample text, what OK stores, and where the controls go when the dialog is resized.
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"
#include "settings/settings_model.h"

inline constexpr int32_t kFontHeights[14] = {10, 11, 12, 14, 16, 18, 20,
                                             22, 24, 26, 28, 32, 52, 72};
inline constexpr int32_t kDefaultAsciiBase = 97;

// Opening: a base of 0 becomes 97.
void FixAsciiBase(FontChoice* choice);

// The 26 consecutive characters from base, each kept to 16 bits.
std::u16string SampleText(int32_t base);

// Sorts the family names as the list shows them (letter case ignored, then by code units).
void SortFamilies(std::vector<std::u16string>* families);
// The first family that begins with fontName, letter case ignored; an empty name gives the
// first family. nullopt when none matches or the list is empty.
std::optional<size_t> FindFamily(const std::vector<std::u16string>& families,
                                 std::u16string_view fontName);

// A family name without the foundry the font system appends when a family comes from more than
// one ("Nimbus Sans [urw]" gives "Nimbus Sans"); other names come back whole.
std::u16string_view WithoutFoundry(std::u16string_view family);
// Each family once, in the order first met: foundry variants (and spellings that differ only in
// letter case) become one entry under the family name, which the font system resolves to the
// variant it prefers.
std::vector<std::u16string> MergeFoundries(const std::vector<std::u16string>& families);

// The family list's first selection and the face OK stores while that list is untouched.
struct FamilyStart {
    std::optional<size_t> row;
    std::u16string face;  // empty: OK leaves FontName as it is
};
// With a stored face: the first family that begins with it, whose name OK then stores, else the
// family of a stored foundry variant, shown but not stored over it. With none: the face in use
// (the family the font system gave for the default face), shown but not stored, so the default
// stays a default.
FamilyStart StartFamilies(const std::vector<std::u16string>& families,
                          std::u16string_view storedFace, std::u16string_view faceInUse);

// The height list for a stored size: a positive size below 10 comes first, then the fourteen.
std::vector<int32_t> HeightList(int32_t fontSize);
// The entry to select: the first whose decimal text begins with that of fontSize; nullopt for
// a size of 0 or one not listed.
std::optional<size_t> FindHeight(const std::vector<int32_t>& heights, int32_t fontSize);
// A height entry's text read back as a number (digits only; anything else ends it).
int32_t ParseHeight(std::u16string_view text);

// The font the sample and OK work from, filled from the list selections.
struct FontWork {
    std::u16string face;  // at most 31 units; empty: nothing chosen
    int32_t height = 0;   // 0: nothing chosen
};
// The selections as they stand; a list without selection leaves its part as it was.
void TakeSelections(FontWork* work, const std::u16string* selectedFace,
                    const std::u16string* selectedHeight);

// OK: a non-zero height and a non-empty face are stored; the rest stays.
void StoreFontChoice(FontChoice* choice, const FontWork& work);

// Where the resized dialog puts its three controls (client w x h pixels).
struct FontDialogPlacement {
    Rect families;  // left, top, right, bottom
    Rect heights;
    Rect sample;
};
FontDialogPlacement PlaceFontControls(int32_t width, int32_t height);

// UTF-16 helpers for the fixed face field.
std::u16string_view FaceName(const FontChoice& choice);
