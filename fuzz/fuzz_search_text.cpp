// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary UTF-16 units as the text typed into the search dialog (surrogates, controls and
// every character without a Windows-1252 byte included): storing it must stay inside the
// 34-byte field, leave the field as it was when it refuses, and what it stores must come back
// into the edit field as text that stores the same bytes again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "dialogs/search_logic.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: what the field held before (its fill byte); the rest: UTF-16LE units.
    const uint8_t fill = data[0];
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    const std::u16string_view text(units);

    uint8_t field[kSearchStringBytes];
    std::memset(field, fill, sizeof field);
    const SearchTextResult result = StoreSearchText(text, field);
    const size_t kept = std::min<size_t>(text.size(), kSearchTextChars);
    if (!result.ok) {
        for (uint8_t b : field) Check(b == fill);
        Check(result.badIndex < kept);
        const std::optional<uint8_t> bad = SearchByte(text[result.badIndex]);
        Check(!bad || *bad == 0);
        for (size_t i = 0; i < result.badIndex; ++i) {
            const std::optional<uint8_t> b = SearchByte(text[i]);
            Check(b && *b != 0);
        }
        // The message names the character, a whole surrogate pair included.
        const std::u16string message = UnsearchableMessage(text, result.badIndex);
        Check(message.find(text[result.badIndex]) != std::u16string::npos);
    } else {
        for (size_t i = 0; i < kept; ++i) Check(field[i] != 0 && field[i] == *SearchByte(text[i]));
        Check(field[kept] == 0);
        const std::u16string shown = SearchTextForEdit(field);
        Check(shown.size() == kept);
        uint8_t again[kSearchStringBytes];
        std::memset(again, fill ^ 0xFF, sizeof again);
        Check(StoreSearchText(shown, again).ok);
        Check(std::memcmp(again, field, sizeof field) == 0);
    }
    // Any index, also one past the text.
    UnsearchableMessage(text, static_cast<size_t>(fill) % (text.size() + 2));
    return 0;
}
