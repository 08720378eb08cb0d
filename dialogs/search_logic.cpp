// The search dialog's text conversions.
#include "dialogs/search_logic.h"

#include <algorithm>

#include "platform/windows1252.h"

std::optional<uint8_t> SearchByte(char16_t c) {
    if (c == 0) return 0;
    const int byte = TypedSearchByte(c);
    if (byte < 0) return std::nullopt;
    return static_cast<uint8_t>(byte);
}

char16_t SearchChar(uint8_t byte) {
    if (byte >= 0x80 && byte <= 0x9F && kWindows1252High[byte - 0x80] != 0) {
        return kWindows1252High[byte - 0x80];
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
