// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The font dialog's decisions, kept apart from the widgets.
#include "dialogs/font_logic.h"

#include <algorithm>

namespace {

// Decides what the font dialog lists, selects and stores, using only the values passed in. Family
// names go through SortFamilies, MergeFoundries and StartFamilies, which work on plain strings and
// row numbers. HeightList and FindHeight do the same for sizes. On the way back, TakeSelections
// gathers the chosen rows in a FontWork and StoreFontChoice writes it to the settings, where an
// empty face or a height of 0 means nothing was chosen. Case is folded for A to Z only, so
// accented letters compare as they are.
char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

bool StartsWithIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (FoldCase(text[i]) != FoldCase(prefix[i])) return false;
    }
    return true;
}

std::u16string Decimal(int32_t value) {
    std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

Rect Place(int32_t x, int32_t y, int32_t width, int32_t height) {
    return {x, y, x + width, y + height};
}

}  // namespace

void FixAsciiBase(FontChoice* choice) {
    if (choice->fontAsciiBase == 0) choice->fontAsciiBase = kDefaultAsciiBase;
}

std::u16string SampleText(int32_t base) {
    std::u16string text(26, u'\0');
    for (int32_t i = 0; i < 26; ++i) text[i] = static_cast<char16_t>(base + i);
    return text;
}

void SortFamilies(std::vector<std::u16string>* families) {
    std::stable_sort(families->begin(), families->end(),
                     [](const std::u16string& a, const std::u16string& b) {
                         const size_t n = std::min(a.size(), b.size());
                         for (size_t i = 0; i < n; ++i) {
                             char16_t fa = FoldCase(a[i]), fb = FoldCase(b[i]);
                             if (fa != fb) return fa < fb;
                         }
                         if (a.size() != b.size()) return a.size() < b.size();
                         // Names that differ only in case fall back to code units, so "Arial"
                         // comes before "arial".
                         return a < b;
                     });
}

std::optional<size_t> FindFamily(const std::vector<std::u16string>& families,
                                 std::u16string_view fontName) {
    for (size_t i = 0; i < families.size(); ++i) {
        if (StartsWithIgnoringCase(families[i], fontName)) return i;
    }
    return std::nullopt;
}

std::u16string_view WithoutFoundry(std::u16string_view family) {
    // The shortest name with a foundry has four units, such as "a [b".
    if (family.size() < 4 || family.back() != u']') return family;
    const size_t open = family.rfind(u" [");
    if (open == std::u16string_view::npos || open == 0) return family;
    // For "Nimbus Sans [urw]", open is 11 and the size 17, so the foundry is the 3 units from 13.
    // The last unit is known to be a bracket, which keeps the count from going below 0.
    const std::u16string_view foundry = family.substr(open + 2, family.size() - open - 3);
    if (foundry.empty() || foundry.find_first_of(u"[]") != std::u16string_view::npos) return family;
    return family.substr(0, open);
}

std::vector<std::u16string> MergeFoundries(const std::vector<std::u16string>& families) {
    std::vector<std::u16string> merged;
    for (const std::u16string& family : families) {
        const std::u16string_view name = WithoutFoundry(family);
        // Equal length plus a prefix match means equality without regard to case. The spelling met
        // first is the one kept.
        const bool known = std::any_of(merged.begin(), merged.end(), [&](const auto& m) {
            return m.size() == name.size() && StartsWithIgnoringCase(m, name);
        });
        if (!known) merged.emplace_back(name);
    }
    return merged;
}

FamilyStart StartFamilies(const std::vector<std::u16string>& families,
                          std::u16string_view storedFace, std::u16string_view faceInUse) {
    auto same = [&](std::u16string_view name) -> std::optional<size_t> {
        if (name.empty()) return std::nullopt;
        for (size_t i = 0; i < families.size(); ++i) {
            if (families[i].size() == name.size() && StartsWithIgnoringCase(families[i], name)) {
                return i;
            }
        }
        return std::nullopt;
    };
    // The empty face tells OK to leave the stored name alone although a row is selected.
    if (storedFace.empty()) return {same(WithoutFoundry(faceInUse)), u""};
    if (const auto found = FindFamily(families, storedFace)) return {found, families[*found]};
    // Reached when no listed name begins with the stored one: "Nimbus Sans [urw]" selects "Nimbus
    // Sans" and stays stored as it is.
    return {same(WithoutFoundry(storedFace)), u""};
}

std::vector<int32_t> HeightList(int32_t fontSize) {
    std::vector<int32_t> list;
    // Only sizes 1 to 9 are added; 13 or a negative size gets no row of its own.
    if (fontSize > 0 && fontSize < kFontHeights[0]) list.push_back(fontSize);
    list.insert(list.end(), std::begin(kFontHeights), std::end(kFontHeights));
    return list;
}

std::optional<size_t> FindHeight(const std::vector<int32_t>& heights, int32_t fontSize) {
    if (fontSize == 0) return std::nullopt;
    const std::u16string wanted = Decimal(fontSize);
    for (size_t i = 0; i < heights.size(); ++i) {
        // A prefix is enough to match, so 2 would select 20 in the fixed heights. HeightList puts
        // such a size in front, and there it finds itself first.
        if (Decimal(heights[i]).starts_with(wanted)) return i;
    }
    return std::nullopt;
}

int32_t ParseHeight(std::u16string_view text) {
    int32_t value = 0;
    for (char16_t c : text) {
        // The limit is tested before the multiplication, so the value stays at or below 1000009
        // and cannot overflow. "12 pt" gives 12, and text without a leading digit gives 0.
        if (c < u'0' || c > u'9' || value > 100000) break;
        value = value * 10 + (c - u'0');
    }
    return value;
}

void TakeSelections(FontWork* work, const std::u16string* selectedFace,
                    const std::u16string* selectedHeight) {
    if (selectedFace) work->face = selectedFace->substr(0, kFontNameUnits - 1);
    if (selectedHeight) work->height = ParseHeight(*selectedHeight);
}

void StoreFontChoice(FontChoice* choice, const FontWork& work) {
    if (work.height != 0) choice->fontSize = work.height;
    if (!work.face.empty()) {
        // Clearing the whole field removes the tail of a longer old name and leaves a zero at the
        // end, where FaceName stops.
        std::fill(std::begin(choice->fontName), std::end(choice->fontName), u'\0');
        std::copy_n(work.face.begin(), std::min<size_t>(work.face.size(), kFontNameUnits - 1),
                    choice->fontName);
    }
}

FontDialogPlacement PlaceFontControls(int32_t width, int32_t height) {
    // With a client area of 314 x 314, w and h are 300 and x and y are 200. The families get 7,7
    // to 200,200, the heights 207,59 to 307,200 and the sample 7,200 to 307,300.
    const int32_t w = width - 14;
    const int32_t h = height - 14;
    const int32_t x = 2 * w / 3;
    const int32_t y = 2 * h / 3;
    return {Place(7, 7, x - 7, y - 7), Place(x + 7, 59, w - x, y - 59), Place(7, y, w, h - y)};
}

// The view points into choice and must not outlive it. A field without a zero is taken at full
// length.
std::u16string_view FaceName(const FontChoice& choice) {
    const char16_t* end = std::find(std::begin(choice.fontName), std::end(choice.fontName), u'\0');
    return {choice.fontName, static_cast<size_t>(end - choice.fontName)};
}
