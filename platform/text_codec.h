// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Text conversions shared by the file formats: UTF-8 <-> UTF-16 for registry names and strings,
// and hex digits for the text forms that spell bytes and numbers in hex.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16 for names and strings; false on malformed input (nothing is appended then).
// Malformed: overlong forms, surrogates encoded in UTF-8, values above U+10FFFF, cut sequences,
// unpaired UTF-16 surrogates.
bool Utf8ToUtf16(std::string_view in, std::u16string* out);
bool Utf16ToUtf8(std::u16string_view in, std::string* out);

// The value of one hex digit, either case; -1 for any other character.
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
