// The search dialog's text conversions.
#include "dialogs/search_logic.h"

#include <algorithm>

namespace {

// Windows-1252 0x80-0x9F; 0 where the code page leaves the byte undefined.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::optional<uint8_t> SearchByte(char16_t c) {
    if (c <= 0xFF) return static_cast<uint8_t>(c);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

char16_t SearchChar(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F && kCp1252High[byte - 0x80] != 0) {
        return kCp1252High[byte - 0x80];
    }
    return byte;
}

std::u16string SearchTextForEdit(const uint8_t (&searchString)[kSearchStringBytes]) {
    std::u16string text;
    for (int i = 0; i < kSearchTextChars && searchString[i] != 0; ++i) {
        text.push_back(SearchChar(searchString[i]));
    }
    return text;
}

SearchTextResult StoreSearchText(std::u16string_view text, uint8_t (&out)[kSearchStringBytes]) {
    text = text.substr(0, std::min<size_t>(text.size(), kSearchTextChars));
    uint8_t bytes[kSearchStringBytes] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        const std::optional<uint8_t> byte = SearchByte(text[i]);
        // A 0 byte would end the text early: treat it as a character without a byte.
        if (!byte || *byte == 0) return {false, i};
        bytes[i] = *byte;
    }
    std::copy(std::begin(bytes), std::end(bytes), out);
    return {};
}

std::u16string UnsearchableMessage(std::u16string_view text, size_t index) {
    std::u16string shown;
    if (index < text.size()) {
        shown.push_back(text[index]);
        // Keep a surrogate pair together so the character shows whole.
        if (text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size()) {
            shown.push_back(text[index + 1]);
        }
    }
    return u"The lessons hold only Western European (Windows-1252) characters, so \u201C" + shown +
           u"\u201D cannot be searched for.";
}
