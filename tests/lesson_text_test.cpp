// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson text format: widening and the bounded paragraph walk.
#include "textview/lesson_text.h"

#include <gtest/gtest.h>

#include <vector>

// Tests the two steps that turn lesson bytes into something to draw: WidenText makes 16-bit text,
// either in a buffer the caller shares between calls or in one of its own, and ParagraphWalk finds
// the paragraphs without reading past the bytes. The cases centre on early zeros, reused storage
// and records that are cut short.
TEST(WidenText, ZeroExtendsAndStopsAtZero) {
    const uint8_t bytes[] = {0x61, 0x62, 0x00, 0x63, 0x64};
    WideBuffer shared;
    const char16_t* w = WidenText(bytes, 5, shared);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w[0], u'a');
    EXPECT_EQ(w[1], u'b');
    EXPECT_EQ(w[2], 0);
    const uint8_t high[] = {0xE9, 0x95, 0xFF};
    auto owned = WidenText(high, 3);
    // Bytes keep their numeric value: 0x95 becomes U+0095, with no code page applied.
    EXPECT_EQ(owned[0], char16_t{0x00E9});  // never sign-extended
    EXPECT_EQ(owned[1], char16_t{0x0095});
    EXPECT_EQ(owned[2], char16_t{0x00FF});
    EXPECT_EQ(owned[3], 0);
}

TEST(WidenText, SharedBufferOnlyGrows) {
    WideBuffer shared;
    const uint8_t bytes[] = {'x', 'y', 'z', 'w'};
    const char16_t* first = WidenText(bytes, 4, shared);
    EXPECT_EQ(shared.capacity, 4u);
    const char16_t* second = WidenText(bytes, 2, shared);
    EXPECT_EQ(first, second);  // a smaller request reuses the storage
    // The shorter text needs its own terminator, or the old 'z' would still follow it.
    EXPECT_EQ(second[2], 0);
    WidenText(bytes, 4, shared);
    EXPECT_EQ(shared.capacity, 4u);
}

// Each expected number is one paragraph's text length. In the first case the texts begin at
// offsets 2 and 7, and the zero at 8 ends the walk.
TEST(ParagraphWalk, WalksRecordsAndStaysInsideTheBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> textLengths;
    } cases[] = {
        {"two paragraphs and the end byte", {0x81, 0, 'a', 'b', 0, 0xC7, 197, 0, 0}, {2, 0}},
        {"empty text paragraph is three bytes", {0x81, 0, 0, 0}, {0}},
        {"first byte 0 holds no paragraph", {0, 0x81, 0, 'a', 0}, {}},
        {"text cut off by the end of the bytes", {0x81, 0, 'a', 'b'}, {2}},
        {"style byte without measure byte", {0x81, 0, 'a', 0, 0x81}, {1}},
        {"measure byte is last", {0x81, 0x40}, {0}},
    };
    for (const Case& c : cases) {
        ParagraphWalk walk(c.bytes);
        std::vector<uint32_t> lengths;
        Paragraph p;
        while (walk.Next(&p)) {
            // Equality is allowed: for 81 40 the empty text begins at offset 2, which is the end.
            ASSERT_LE(p.textOffset + p.textLength, c.bytes.size()) << c.name;
            lengths.push_back(p.textLength);
        }
        EXPECT_EQ(lengths, c.textLengths) << c.name;
    }
}
