// The font dialog's decisions: the family and height lists with their first selections, the
// sample text, what OK stores, and where the controls go when the dialog is resized.
#pragma once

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
