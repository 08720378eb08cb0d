// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The plain-text form of lesson texts (clipboard and terminal) and its UTF-8 for the terminal.
#include "clipboard/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edition_fixture.h"

namespace {

// Checks the conversion of lesson bytes to UTF-16 text and the mapping between byte offsets and
// text positions. Expected strings are written with CR LF, and the LF form is derived from them.
// The two position tests build the same sample, so a change to it must be made in both, along with
// their tables. Later tests hold the converter to the ends of its output buffer and of its input,
// and the last two cover UTF-8 to and from the terminal.
std::u16string Hyphens(size_t n) { return std::u16string(n, u'-'); }

}  // namespace

// In a rule the second byte gives the length. Here 0, 10 and 160 stand for themselves, while the
// larger ones count double above 160: 172 gives (172 - 160) * 2 = 24 hyphens, 197 gives 74 and 255
// gives 190.
TEST(PlainText, Conversions) {
    struct Case {
        const char* name;
        std::vector<FixtureParagraph> paras;
        std::u16string clipboard;  // CR LF line ends
    } cases[] = {
        {"heading, body and rule, each with a blank row",
         {{0xCC, 0, "A"}, {0x81, 0, "B"}, {0xC7, 197, ""}},
         u"A\r\n\r\nB\r\n\r\n" + Hyphens(74) + u"\r\n\r\n"},
        {"no blank row without bit 7",
         {{0x41, 0, "Centred"}, {0x81, 0, "x"}},
         u"Centred\r\nx\r\n\r\n"},
        {"label and continuation spaces kept, measure ignored",
         {{0x81, 64, "1 In the beginning"}, {0x81, 88, "  and then"}},
         u"1 In the beginning\r\n\r\n  and then\r\n\r\n"},
        {"bytes above 0x9F widen by value",
         {{0x81, 0, "\xE9t\xE9 \xA0\xFF"}},
         u"\u00E9t\u00E9 \u00A0\u00FF\r\n\r\n"},
        // As drawn on screen: never the invisible C1 controls U+0080-U+009F.
        {"bytes 0x80-0x9F become their Windows-1252 punctuation",
         {{0x81, 64, "\x95 \x93Yes,\x94 he said \x96 it\x92s \x85\x80"}},
         u"\u2022 \u201CYes,\u201D he said \u2013 it\u2019s \u2026\u20AC\r\n\r\n"},
        {"the five bytes Windows-1252 leaves undefined become U+FFFD",
         {{0x81, 0, "\x81\x8D\x8F\x90\x9D"}},
         u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\r\n\r\n"},
        {"rule lengths: 172, 160, 0; a rule's text is skipped",
         {{0xC7, 172, "xx"}, {0x47, 160, ""}, {0xC7, 0, ""}},
         u"" + Hyphens(24) + u"\r\n\r\n" + Hyphens(160) + u"\r\n\r\n\r\n"},
        {"rule of 255", {{0x07, 255, ""}}, Hyphens(190) + u"\r\n"},
        {"empty paragraph", {{0x81, 0, ""}}, u"\r\n\r\n"},
        {"no paragraph at all", {}, u""},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> text = LessonBytes(c.paras);
        EXPECT_EQ(LessonToPlainText(text, LineEnd::CrLf), c.clipboard) << c.name;
        std::u16string lf = c.clipboard;
        // The expected strings hold CR nowhere but in line ends, so dropping each one gives
        // exactly the LF form.
        std::erase(lf, u'\r');
        EXPECT_EQ(LessonToPlainText(text, LineEnd::Lf), lf) << c.name;
        // CR LF is the longer of the two forms, so room for it covers both. The extra unit is the
        // closing 0.
        EXPECT_GE(PlainTextCapacity(text), c.clipboard.size() + 1) << c.name;
    }
}

TEST(PlainText, PositionsOfTextOffsets) {
    // Offsets: heading 0-4 (text at 2), rule 5-7, body 8-13 (text at 10), end byte 14.
    // Lf: "Ab\n\n" 0-3, ten hyphens and two line ends 4-15, "xyz\n" 16-19.
    const std::vector<uint8_t> text =
        LessonBytes({{0xCC, 0, "Ab"}, {0xC7, 10, ""}, {0x01, 0, "xyz"}});
    struct Case {
        const char* name;
        uint32_t offset;
        int64_t lf;
        // Each line end already passed adds one unit to the LF position. The last character has
        // four before it, so 18 becomes 22; the end has five, so 20 becomes 25. A terminator maps
        // to the CR, the first unit of its line end.
        int64_t crLf;
    } cases[] = {
        {"style byte of the first paragraph", 0, 0, 0},
        {"measure byte", 1, 0, 0},
        {"first character", 2, 0, 0},
        {"second character", 3, 1, 1},
        {"terminator: the line end", 4, 2, 2},
        {"a rule's style byte", 5, 4, 6},
        {"a rule's terminator", 7, 4, 6},
        {"after a rule and its blank row", 10, 16, 20},
        {"last character", 12, 18, 22},
        {"end byte", 14, 20, 25},
        {"far past the end", 1000, 20, 25},
    };
    // Pins the sample first: the positions in the table mean nothing if the text itself comes out
    // differently.
    ASSERT_EQ(LessonToPlainText(text, LineEnd::Lf), u"Ab\n\n" + Hyphens(10) + u"\n\nxyz\n");
    for (const Case& c : cases) {
        EXPECT_EQ(PlainTextPosition(text, c.offset, LineEnd::Lf), c.lf) << c.name;
        EXPECT_EQ(PlainTextPosition(text, c.offset, LineEnd::CrLf), c.crLf) << c.name;
    }
    EXPECT_EQ(PlainTextPosition({}, 0, LineEnd::Lf), 0) << "no text";
}

// Back from a position of the conversion (a screen reader's) to the text offset it shows.
TEST(PlainText, TextOffsetsOfPositions) {
    const std::vector<uint8_t> text =
        LessonBytes({{0xCC, 0, "Ab"}, {0xC7, 10, ""}, {0x01, 0, "xyz"}});
    struct Case {
        const char* name;
        int64_t lf;
        // A blank row belongs to the terminator of the paragraph above it, and a whole rule with
        // its line ends to its style byte. Positions outside the text are clamped, at the start to
        // the first character (2) and not to the style byte (0).
        uint32_t offset;
    } cases[] = {
        {"first character", 0, 2},      {"second character", 1, 3},
        {"its line end", 2, 4},         {"its blank row", 3, 4},
        {"a rule's hyphen", 4, 5},      {"the rule's last line end", 15, 5},
        {"after the rule", 16, 10},     {"last character", 18, 12},
        {"its line end", 19, 13},       {"the end", 20, 14},
        {"far past the end", 1000, 14}, {"before the start", -5, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlainTextOffset(text, c.lf, LineEnd::Lf), c.offset) << c.name;
    }
    // Every character there and back, with either line end.
    for (LineEnd end : {LineEnd::Lf, LineEnd::CrLf}) {
        // Offsets 0 and 1 are left out because they do not survive the round trip: both give
        // position 0, which leads back to offset 2.
        for (uint32_t offset : {2u, 3u, 10u, 11u, 12u}) {
            EXPECT_EQ(PlainTextOffset(text, PlainTextPosition(text, offset, end), end), offset);
        }
    }
}

TEST(PlainText, CapacityFollowsTheSizingRule) {
    // L = 4 + 5 + 4 + 4 = 17 bytes before the end byte, P = 4, B = 3, H = 24, I = 12 + 24.
    const std::vector<uint8_t> text =
        LessonBytes({{0x81, 12, "a"}, {0x81, 88, "bc"}, {0xC7, 172, "r"}, {0x41, 0, "d"}});
    // Comes to 100 units: 2 * (4 + 3) is CR LF for four paragraphs and three blank rows, 24 the
    // hyphens of the rule, and 36 the measures 12 and 88, the latter counting as 24. The text
    // really needs 42 units and the 0.
    EXPECT_EQ(PlainTextCapacity(text), 17u + 8 + 2 * (4 + 3) + 24 + 36 + 1);
}

TEST(PlainText, StopsAtTheBufferEnd) {
    const std::vector<uint8_t> text = LessonBytes({{0x81, 0, "abcdef"}});
    std::vector<char16_t> out(6, u'#');
    out.push_back(u'!');  // guard past the buffer handed over
    EXPECT_EQ(ConvertToPlainText(text, LineEnd::CrLf, std::span(out).first(6)), -1);
    // Building the string from a bare pointer relies on the 0 that closes even a cut-off text:
    // five letters and the 0 fill the six units.
    EXPECT_EQ(std::u16string(out.data()), u"abcde");
    EXPECT_EQ(out[6], u'!');
    // An empty buffer has no room even for the 0.
    EXPECT_EQ(ConvertToPlainText(text, LineEnd::CrLf, {}), -1);
    // Exactly enough room: the text, its line ends and the 0 unit.
    std::vector<char16_t> exact(11);
    // Six letters and two CR LF pairs make 10. The result leaves out the 0 unit, so the buffer
    // must be one larger than the value returned.
    EXPECT_EQ(ConvertToPlainText(text, LineEnd::CrLf, exact), 10);
    EXPECT_EQ(exact[10], 0);
}

TEST(PlainText, CutOffTextsStayInsideTheirBytes) {
    // Written out by hand, since these texts lack the terminators and end byte of a complete one.
    const std::vector<std::vector<uint8_t>> texts = {
        {0x81},               // a style byte with nothing after it
        {0x81, 0, 'a', 'b'},  // no terminator, no end byte
        {0x81, 0, 'a', 0, 0xC7},
    };
    EXPECT_EQ(LessonToPlainText(texts[0], LineEnd::Lf), u"");
    // The end of the bytes acts as the terminator, so the paragraph still gets its line end and
    // blank row.
    EXPECT_EQ(LessonToPlainText(texts[1], LineEnd::Lf), u"ab\n\n");
    // The lone 0xC7 would start a rule, but without its length byte it adds nothing.
    EXPECT_EQ(LessonToPlainText(texts[2], LineEnd::Lf), u"a\n\n");
}

TEST(PlainText, TerminalUtf8) {
    struct Case {
        const char* name;
        // U+0080 to U+009F are read as Windows-1252 bytes: U+0095 becomes the bullet U+2022, in
        // UTF-8 E2 80 A2. As CR is replaced, text meant for the terminal has to be converted with
        // LineEnd::Lf.
        std::u16string in;
        std::string out;
    } cases[] = {
        {"ASCII and line feeds pass", u"Day 1\n\tx", "Day 1\n\tx"},
        {"Latin-1 letters", u"\u00E9\u00FF", "\xC3\xA9\xC3\xBF"},
        {"bullet and right quote from Windows-1252", u"\u0095\u0092", "\xE2\x80\xA2\xE2\x80\x99"},
        {"euro sign", u"\u0080", "\xE2\x82\xAC"},
        {"undefined Windows-1252 byte", u"\u0081", "\xEF\xBF\xBD"},
        {"escape and carriage return never reach the terminal", u"\x1B[2J\r",
         "\xEF\xBF\xBD[2J\xEF\xBF\xBD"},
        {"surrogate pair", u"\U0001F600", "\xF0\x9F\x98\x80"},
        {"lone surrogate", std::u16string(1, char16_t{0xD800}), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(PlainTextToTerminal(c.in), c.out) << c.name;
}

TEST(PlainText, TerminalTextToLessonBytes) {
    struct Case {
        const char* name;
        std::string in;
        // One bad character makes the whole result nullopt. Otherwise each character becomes one
        // byte, so the three-byte quote E2 80 9C (U+201C) turns into 0x93. NUL is refused because
        // a 0 byte ends a paragraph.
        std::optional<std::string> out;
    } cases[] = {
        {"ASCII", "light", "light"},
        {"Latin-1 letter", "\xC3\xA9", "\xE9"},
        {"Windows-1252 quote and bullet", "\xE2\x80\x9C\xE2\x80\xA2", "\x93\x95"},
        {"character no lesson holds", "\xE2\x98\x83", std::nullopt},
        {"stray continuation byte", "\x80", std::nullopt},
        {"truncated sequence", "\xC3", std::nullopt},
        {"overlong slash", "\xC0\xAF", std::nullopt},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
        {"NUL", std::string(1, '\0'), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalToLessonBytes(c.in), c.out) << c.name;
}
