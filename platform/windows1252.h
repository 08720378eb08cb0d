// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Windows-1252, the code page that lesson bytes above 0x7F are written in. It differs from
// Latin-1 only at 0x80-0x9F; the program still maps bytes by zero extension and uses this table
// only where text meets the user (drawing, the terminal, the clipboard, typed search text,
// edition sources).
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

// The characters of the bytes 0x80-0x9F; 0 for the five bytes the code page leaves undefined.
inline constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The character a byte stands for; 0 for an undefined byte.
constexpr char16_t Windows1252ToUnicode(uint8_t byte) {
    return byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte;
}

// The byte that stands for a character, or -1 when the code page has none (U+0080-U+009F
// included: those bytes stand for other characters).
constexpr int UnicodeToWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == c) return 0x80 + i;
    }
    return -1;
}

// The lesson byte of a character typed as search text: U+0001-U+00FF stand for the byte of the
// same value (so every byte can be searched for), the Windows-1252 characters for theirs; -1 for
// any other character and for U+0000, which would end the text.
constexpr int TypedSearchByte(char32_t c) {
    if (c == 0) return -1;
    if (c <= 0xFF) return static_cast<int>(c);
    return UnicodeToWindows1252(c);
}
