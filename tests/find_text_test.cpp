// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Finding text in lesson texts: case folding of ASCII letters only, paragraph bounds, offsets.
#include "textview/find_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "content/lesson_store.h"
#include "shell/settings.h"
#include "state/reader_state.h"

namespace {

// Only a view: the string behind it must outlive the span. The cast lets bytes above 0x7F compare
// as unsigned values.
std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

std::vector<uint8_t> Lesson(std::initializer_list<std::string_view> paragraphTexts,
                            uint8_t style = 0x81, uint8_t measure = 0) {
    // Built as one string: GCC 12 at -O3 takes growing a vector by inserts for an overread.
    std::string bytes;
    for (std::string_view t : paragraphTexts) {
        bytes += static_cast<char>(style);
        bytes += static_cast<char>(measure);
        bytes += t;
        bytes += '\0';
    }
    bytes.append(3, '\0');
    return {bytes.begin(), bytes.end()};
}

}  // namespace

TEST(FindIgnoringCase, FoldsAsciiLettersOnly) {
    // Upper and lower case ASCII letters differ by 0x20, but so do [ and {, @ and `, and the bytes
    // 0xC9 and 0xE9. These pairs catch folding that changes that bit without checking for a letter
    // first. No hit is nullopt, not 0, because 0 is a real position, and also the answer for an
    // empty needle.
    struct Case {
        const char* name;
        std::string_view haystack;
        std::string_view needle;
        std::optional<size_t> at;
    } cases[] = {
        {"upper needle finds lower text", "the day is", "DAY", 4},
        {"mixed case", "x Day", "dAy", 2},
        {"first of several", "aXbxcx", "X", 1},
        {"hit at the very end", "abcdef", "DEF", 3},
        {"needle longer than haystack", "ab", "abc", std::nullopt},
        {"needle runs past the end", "abcd", "cde", std::nullopt},
        {"empty needle", "abc", "", 0},
        {"punctuation is not folded: [ is not {", "{", "[", std::nullopt},
        {"@ is not `", "`", "@", std::nullopt},
        {"high bytes match only themselves", "\xE9\xC9", "\xC9", 1},
        {"E-acute does not fold to e-acute", "\xE9", "\xC9", std::nullopt},
        {"0xC1 is not A plus 0x80", "\xC1", "A", std::nullopt},
        {"no hit", "lesson", "LESSONS", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindIgnoringCase(Bytes(c.haystack), Bytes(c.needle)), c.at) << c.name;
    }
}

TEST(FindIgnoringCase, HitsAcrossFoldBlocks) {
    // Long haystacks are folded a block at a time; an occurrence on a block seam must be found.
    for (size_t at : {size_t{0}, size_t{4093}, size_t{4094}, size_t{4095}, size_t{4096},
                      size_t{8190}, size_t{9000}}) {
        // The length puts the hit at 9000 on the last five bytes. Those at 4093 to 4095 straddle
        // offset 4096 with three, two and one bytes before it, and the one at 8190 straddles 8192.
        std::string hay(9005, 'x');
        hay.replace(at, 5, "AbCdE");
        EXPECT_EQ(FindIgnoringCase(Bytes(hay), Bytes("abcde")), at) << at;
        EXPECT_EQ(FindExactly(Bytes(hay), Bytes("AbCdE")), at) << at;
        // The exact search must not fold, even though the same bytes are a hit for the folding
        // one.
        EXPECT_EQ(FindExactly(Bytes(hay), Bytes("abcde")), std::nullopt) << at;
    }
}

TEST(FindInText, CaseAndParagraphs) {
    const std::vector<uint8_t> text = Lesson({"Day one", "the day", "DAY"});
    // Paragraph texts start at offsets 2, 12 and 22.
    struct Case {
        // Offsets count from the start of the lesson, not of the paragraph. An expected 0 means no
        // hit, which is unambiguous because two record bytes come before the first text.
        const char* name;
        std::string_view needle;
        bool matchCase;
        uint32_t from;
        uint32_t at;
    } cases[] = {
        {"first hit ignoring case", "DAY", false, 0, 2},
        {"next hit from one past the last", "DAY", false, 3, 16},
        {"last hit", "DAY", false, 17, 22},
        {"nothing after the last", "DAY", false, 23, 0},
        {"match case finds only DAY", "DAY", true, 0, 22},
        {"match case, lower", "day", true, 0, 16},
        {"never across a paragraph end", "onethe", false, 0, 0},
        {"never across the record bytes", "one\x81", true, 0, 0},
        {"never in a style or measure byte", "\x81", true, 0, 0},
        {"empty needle finds nothing", "", false, 0, 0},
        {"from inside a hit skips it", "Day", true, 3, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindInText(text, c.from, Bytes(c.needle), c.matchCase), c.at) << c.name;
    }
}

TEST(FindInText, OverlappingHitsOneAfterAnother) {
    const std::vector<uint8_t> text = Lesson({"aaaa"});
    std::vector<uint32_t> hits;
    // Moving on by one byte, not by the needle's length, is what finds the overlapping hit at 3. A
    // start at 5 would need the byte at 6, which is the paragraph's terminator.
    for (uint32_t h = FindInText(text, 0, Bytes("AA"), false); h != 0;
         h = FindInText(text, h + 1, Bytes("AA"), false)) {
        hits.push_back(h);
    }
    EXPECT_EQ(hits, (std::vector<uint32_t>{2, 3, 4}));
}

// Every hit at once is the hits of one search after another, each from one byte after the last,
// with the paragraph each lies in; a long needle and a text longer than a fold block included.
TEST(TextHits, SameHitsAsSearchingAgainFromEachHit) {
    // 301 letters q in the first paragraph hold the needle at two positions, and the second
    // paragraph is the needle itself, which makes three hits.
    const std::string longNeedle(300, 'q');
    // The hits lie at 5000 and 9103 within the text, more than 4096 bytes apart, so the search has
    // to carry its position from one fold block to a later one.
    const std::string longText = std::string(5000, 'x') + "Hit" + std::string(4100, 'y') + "hit";
    struct Case {
        const char* name;
        std::vector<uint8_t> text;
        std::string needle;
        bool matchCase;
        // The count is written out by hand, so the test still fails if both ways of searching miss
        // the same hit.
        size_t hits;
    } cases[] = {
        {"overlapping in one paragraph", Lesson({"aaaa"}), "AA", false, 3},
        {"in several paragraphs, never across two", Lesson({"ab", "ab a", "b"}), "ab", true, 2},
        {"case kept", Lesson({"Light light LIGHT"}), "light", true, 1},
        {"case folded", Lesson({"Light light LIGHT"}), "light", false, 3},
        {"across fold blocks", Lesson({longText}), "HIT", false, 2},
        {"a needle longer than the stack buffer", Lesson({"z" + longNeedle + "q", longNeedle}),
         longNeedle, false, 3},
        {"none", Lesson({"nothing here"}), "absent", false, 0},
        {"an empty needle finds nothing", Lesson({"text"}), "", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> again;
        for (uint32_t h = FindInText(c.text, 0, Bytes(c.needle), c.matchCase); h != 0;
             h = FindInText(c.text, h + 1, Bytes(c.needle), c.matchCase)) {
            again.push_back(h);
        }
        TextHits hits(c.text, 0, Bytes(c.needle), c.matchCase);
        std::vector<uint32_t> all;
        for (uint32_t h = hits.Next(); h != 0; h = hits.Next()) {
            all.push_back(h);
            // Read right after Next, while it describes the paragraph of the hit just returned.
            const Paragraph& p = hits.paragraph();
            EXPECT_GE(h, p.textOffset) << c.name;
            // The hit's last byte must lie in the paragraph as well, not just its first.
            EXPECT_LE(h + c.needle.size(), p.textOffset + p.textLength) << c.name;
        }
        EXPECT_EQ(all, again) << c.name;
        EXPECT_EQ(all.size(), c.hits) << c.name;
        EXPECT_EQ(hits.Next(), 0u) << c.name;  // and stays at the end
    }
}

TEST(FindInText, MeasureBytesThatLookLikeText) {
    // Measure 'X' (88) and a style 'A' (0x41) sit right before text that completes the needle.
    std::vector<uint8_t> text = {'A', 'X', 'b', 'c', 0, 0x81, 'X', 'X', 'b', 'c', 0, 0};
    // Bytes 1 to 3 also spell the needle, but byte 1 is the measure. In the second record the text
    // starts at 7, after a measure that is an X too.
    EXPECT_EQ(FindInText(text, 0, Bytes("Xbc"), true), 7u);
    EXPECT_EQ(FindInText(text, 0, Bytes("AXb"), true), 0u);
    EXPECT_EQ(FindInText(text, 0, Bytes("xbc"), false), 7u);
}

TEST(FindInText, StopsAtTheEndByte) {
    // Bytes after the end byte are not text, even when they look like paragraphs.
    std::vector<uint8_t> text = {0x81, 0, 'a', 0, 0, 0x81, 0, 'h', 'i', 't', 0};
    // The end byte is at 4, so the record starting at 5 is never reached, though "hit" stands at
    // 7.
    EXPECT_EQ(FindInText(text, 0, Bytes("hit"), true), 0u);
    EXPECT_EQ(FindInText(text, 0, Bytes("HIT"), false), 0u);
    // A lesson whose first byte is the end byte has no paragraphs at all.
    const std::vector<uint8_t> empty = {0, 0x81, 0, 'h', 'i', 't', 0};
    EXPECT_EQ(FindInText(empty, 0, Bytes("hit"), true), 0u);
    // A record cut off by the end of the bytes still counts up to there.
    const std::vector<uint8_t> cut = {0x81, 0, 'x', 'h', 'i', 't'};
    // Unlike Walk in the edition tests, the search accepts a last paragraph without its zero byte
    // and takes the end of the span as its bound.
    EXPECT_EQ(FindInText(cut, 0, Bytes("hit"), true), 3u);
    EXPECT_EQ(FindInText(std::span<const uint8_t>{}, 0, Bytes("hit"), true), 0u);
}

TEST(FindInText, UsesTheSearchSettings) {
    const std::vector<uint8_t> bytes = Lesson({"Light and light"});
    LessonText text;
    text.size = static_cast<uint32_t>(bytes.size());
    text.bytes.reset(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), text.bytes.get());

    // The settings are global, so they start from defaults here and do not depend on the tests run
    // before.
    gReader.settings = Settings{};
    // Six bytes: the five letters and the terminator.
    std::memcpy(gReader.settings.searchString, "light", 6);
    gReader.settings.flags &= ~FlagMatchCase;
    EXPECT_EQ(FindInText(text, 0), 2u);
    gReader.settings.flags |= FlagMatchCase;
    // The capital L at 2 no longer matches. The second word begins ten bytes into the text, at
    // offset 12.
    EXPECT_EQ(FindInText(text, 0), 12u);
    // A full 34-byte field without a terminator is read as 34 bytes, never beyond.
    std::memset(gReader.settings.searchString, 'z', kSearchStringBytes);
    EXPECT_EQ(FindInText(text, 0), 0u);
    // A zero first byte makes the search string empty although the rest of the field is still
    // filled with z.
    gReader.settings.searchString[0] = 0;
    EXPECT_EQ(FindInText(text, 0), 0u);
    EXPECT_EQ(FindInText(LessonText{}, 0), 0u);
}
