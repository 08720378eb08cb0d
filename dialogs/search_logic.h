// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's text: the stored 8-bit search text shown for editing, and the edited text
// turned back into bytes (Windows-1252, the glyphs lesson bytes are shown with).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_model.h"

inline constexpr int kSearchTextChars = kSearchStringBytes - 1;  // 33

// The byte of a character in lesson text, or nullopt when it has none: U+0000-U+00FF stand for
// themselves, and the Windows-1252 characters of 0x80-0x9F (the euro sign, curly quotes, ...)
// for their bytes.
std::optional<uint8_t> SearchByte(char16_t c);
// The character shown for a byte: the Windows-1252 one for 0x80-0x9F where there is one.
char16_t SearchChar(uint8_t byte);

// The stored search text (up to its 0, at most 33 bytes) for the edit field.
std::u16string SearchTextForEdit(const uint8_t (&searchString)[kSearchStringBytes]);

struct SearchTextResult {
    bool ok = true;
    size_t badIndex = 0;  // the first character that has no byte
};
// Writes at most 33 characters of text as bytes and a terminating 0 into out. When a character
// has no byte, out is left as it was and the character is named in the result.
SearchTextResult StoreSearchText(std::u16string_view text, uint8_t (&out)[kSearchStringBytes]);

// The message for a character that cannot be searched for.
std::u16string UnsearchableMessage(std::u16string_view text, size_t index);
