// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// UTF-8 and UTF-16 conversion, strict both ways so that a name read back is the name written.
#include "platform/text_codec.h"

namespace {

// Decodes one UTF-8 sequence at s[*i]; false for anything malformed (overlong forms, surrogates,
// values above U+10FFFF, cut sequences).
bool DecodeUtf8(std::string_view s, size_t* i, char32_t* out) {
    // The caller must ensure *i is inside s. On failure *i and *out stay unchanged.
    unsigned char c = static_cast<unsigned char>(s[*i]);
    int extra;
    char32_t cp;
    // The lead byte gives the length. 0x80 to 0xBF can only continue a sequence, 0xC0 and 0xC1
    // could only begin overlong forms, and 0xF5 upwards would pass U+10FFFF.
    if (c < 0x80) {
        *out = c;
        ++*i;
        return true;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return false;
    }
    // The lead and its continuation bytes must all remain: E2 82 at the end leaves 2 bytes where 3
    // are needed, so it fails before the loop reads past the end.
    if (s.size() - *i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = static_cast<unsigned char>(s[*i + k]);
        if ((t & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = cp << 6 | (t & 0x3F);
    }
    // Some bad values pass the lead check: E0 80 80 is overlong, ED A0 80 gives the surrogate
    // 0xD800 and F4 90 80 80 gives 0x110000. Two-byte forms need no test, since 0xC2 starts at
    // 0x80.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    *i += static_cast<size_t>(extra) + 1;
    *out = cp;
    return true;
}

// Does not check cp; Utf16ToUtf8 rejects lone surrogates before calling it.
void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | cp >> 12));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | cp >> 18));
        out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
    std::u16string result;
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp;
        if (!DecodeUtf8(in, &i, &cp)) return false;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
    }
    // Appending only after the whole input has decoded keeps *out untouched on failure.
    out->append(result);
    return true;
}

bool Utf16ToUtf8(std::u16string_view in, std::string* out) {
    std::string result;
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            // Reverses the split: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            // Skips the low half, which would otherwise be rejected as unpaired on the next pass.
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        AppendUtf8(u, &result);
    }
    out->append(result);
    return true;
}
