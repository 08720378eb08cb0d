// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's text: Windows-1252 bytes for what is typed, and a clear refusal for a
// character that lesson text cannot hold.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/search_logic.h"

// Checks the text side of the search dialog without opening a window: characters going to stored
// Windows-1252 bytes and back, then the rows and status line built from a hand-filled list of
// hits. StoreSearchText writes into a caller's buffer and reports either success or the index of
// the first character it refuses. For the list, FirstRows turns the lessons into row numbers, and
// MoveToHitRow and RowAt work from that result, so it has to be computed again once lessons are
// added.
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
        // The filler shows whether a refused text wrote anything, and the 0 in the last byte keeps
        // the string comparison inside the buffer.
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
    // Windows-1252 assigns no character to 0x81, so it is shown as U+0081 and must be accepted
    // again on the way back.
    const char* bytes = "\x93quoted\x94 \x80 \x81 \xE9";
    std::memcpy(stored, bytes, std::strlen(bytes));
    const std::u16string shown = SearchTextForEdit(stored);
    EXPECT_EQ(shown, u"\u201Cquoted\u201D \u20AC \u0081 \u00E9");
    uint8_t back[kSearchStringBytes] = {};
    ASSERT_TRUE(StoreSearchText(shown, back).ok);
    // The whole buffer is compared, so the bytes after the terminator must be 0 as well.
    EXPECT_EQ(std::memcmp(stored, back, sizeof stored), 0);
}

// The list's rows and the line above it, from a listing made by hand.
TEST(SearchListRows, KeysPassOverHeadingsAndTheStatusCounts) {
    SearchList list;
    list.needle = "lamp";
    list.order = {0x0914, 0x0101};
    int32_t rows = 0;
    EXPECT_EQ(MoveToHitRow(list, FirstRows(list, 0, &rows), rows, -1, 1), -1);  // no hit yet
    EXPECT_EQ(SearchListStatus(list), u"Listing\u2026 0 hits in 0 lessons so far (0% searched)");

    // Both lessons in order are now searched, which turns the progress line into a final answer.
    list.searched = 2;
    EXPECT_EQ(SearchListStatus(list), u"No lesson holds \u201Clamp\u201D.");
    HitContext hit;
    hit.lineLength = 6;
    hit.hitBegin = 2;
    hit.hitEnd = 6;
    hit.cutBefore = true;
    list.lessons.push_back({0x0914,
                            0,
                            "Genesis 1:1\x96"
                            "2:3",
                            {hit}});
    list.lessons.push_back({0x0101, 0, "", {hit, hit, hit}});
    // Set by hand, unrelated to the four hits above, to bring out the thousands separator.
    list.hitCount = 1234;
    EXPECT_EQ(SearchListStatus(list), u"1,234 hits in 2 lessons");

    // Each lesson takes a heading row and then one row per hit: heading 0 with hit 1, heading 2
    // with hits 3 to 5, six rows in all.
    const std::vector<int32_t> first = FirstRows(list, 2, &rows);
    EXPECT_EQ(first, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(rows, 6);
    // Row -1 means nothing is selected. A move never ends on a heading: 4 - 40 is held at row 0, a
    // heading, so it settles on row 1.
    struct Case {
        const char* name;
        int32_t row, delta, to;
    } cases[] = {
        {"from nothing down to the first hit", -1, 1, 1},
        {"from nothing up to the last hit", -1, -1, 5},
        {"down over a heading", 1, 1, 3},
        {"up over a heading", 3, -1, 1},
        {"a page past the end stops at the last hit", 3, 40, 5},
        {"a page onto a heading goes on to its hit", 1, 1, 3},
        {"a page up past the start stops at the first hit", 4, -40, 1},
        {"from a heading down", 2, 1, 3},
        {"from a heading up", 2, -1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MoveToHitRow(list, first, rows, c.row, c.delta), c.to) << c.name;
    }
    // A heading row belongs to a lesson but has hit -1; a row past the end has lesson -1.
    EXPECT_EQ(RowAt(list, first, 2).hit, -1);
    EXPECT_EQ(RowAt(list, first, 4).lesson, 1);
    EXPECT_EQ(RowAt(list, first, 6).lesson, -1);

    size_t begin = 0, end = 0;
    // The ellipsis for cutBefore takes one place in front, so the hit's 2 to 6 becomes 3 to 7.
    EXPECT_EQ(HitRowText("a lamp", hit, &begin, &end), u"\u2026a lamp");
    EXPECT_EQ(begin, 3u);
    EXPECT_EQ(end, 7u);
    // Without its line (the text shown is not the one searched) the row marks nothing.
    EXPECT_EQ(HitRowText("", hit, &begin, &end), u"\u2026");
    // Equal ends give an empty range just after the ellipsis, although the hit still says 2 to 6.
    EXPECT_EQ(begin, 1u);
    EXPECT_EQ(end, 1u);
    // The range line's Windows-1252 dash is shown as the dash.
    EXPECT_EQ(LessonRowText(list.lessons[0]),
              u"(no day in the next 19 years) \u00B7 Genesis 1:1\u20132:3");
}
