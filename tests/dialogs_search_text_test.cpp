// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's text: Windows-1252 bytes for what is typed, and a clear refusal for a
// character that lesson text cannot hold.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/search_logic.h"

TEST(SearchText, TypedCharactersBecomeTheirBytes) {
    struct Case {
        const char* name;
        std::u16string text;
        bool ok;
        const char* bytes;  // when ok
        size_t badIndex;    // when not
    } cases[] = {
        {"ASCII", u"Day", true, "Day", 0},
        {"Latin-1 stays itself", u"caf\u00E9", true, "caf\xE9", 0},
        {"euro sign is 0x80", u"\u20AC5", true,
         "\x80"
         "5",
         0},
        {"curly quote is 0x92", u"it\u2019s", true, "it\x92s", 0},
        {"a C1 unit read back from the store", u"\u0081", true, "\x81", 0},
        {"Hebrew letter has no byte", u"ab\u05E9c", false, nullptr, 2},
        {"a character beyond the BMP has none", u"x\U0001F600", false, nullptr, 1},
        {"an embedded 0 would cut the text", std::u16string(u"a\0b", 3), false, nullptr, 1},
    };
    for (const Case& c : cases) {
        uint8_t out[kSearchStringBytes];
        std::memset(out, 'z', sizeof out);
        out[kSearchStringBytes - 1] = 0;
        const SearchTextResult r = StoreSearchText(c.text, out);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        if (c.ok) {
            EXPECT_STREQ(reinterpret_cast<const char*>(out), c.bytes) << c.name;
        } else {
            EXPECT_EQ(r.badIndex, c.badIndex) << c.name;
            EXPECT_EQ(out[0], 'z') << c.name << ": the stored text must stay";
        }
    }
    uint8_t out[kSearchStringBytes] = {};
    EXPECT_NE(UnsearchableMessage(u"ab\u05E9c", 2).find(u"\u201C\u05E9\u201D"),
              std::u16string::npos);
    // 34 characters: the 34th is not stored.
    ASSERT_TRUE(StoreSearchText(std::u16string(34, u'q'), out).ok);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(out)), 33u);
}

TEST(SearchText, StoredTextRoundTripsThroughTheEditField) {
    uint8_t stored[kSearchStringBytes] = {};
    const char* bytes = "\x93quoted\x94 \x80 \x81 \xE9";
    std::memcpy(stored, bytes, std::strlen(bytes));
    const std::u16string shown = SearchTextForEdit(stored);
    EXPECT_EQ(shown, u"\u201Cquoted\u201D \u20AC \u0081 \u00E9");
    uint8_t back[kSearchStringBytes] = {};
    ASSERT_TRUE(StoreSearchText(shown, back).ok);
    EXPECT_EQ(std::memcmp(stored, back, sizeof stored), 0);
}
