// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The spoken form of lesson texts: what the read-aloud and the terminal's speak command say.
#include "clipboard/spoken_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edition_fixture.h"

namespace {

// The pieces in short: each text as said, a pause as "|", a line of verse ending in "/".
std::vector<std::u16string> Said(const std::vector<SpokenPiece>& pieces) {
    // Reducing each piece to one string lets a whole lesson be compared as a plain list. Sentences
    // and byte offsets are dropped here, so the later tests check those separately.
    std::vector<std::u16string> out;
    for (const SpokenPiece& p : pieces) {
        if (p.kind == SpokenKind::Pause) {
            // Only the kind survives: a pause's text and length are not compared here.
            out.push_back(u"|");
        } else {
            // The slash makes the lineOfVerse flag part of the compared string, so a piece with
            // the right words but the wrong flag still fails.
            out.push_back(p.text + (p.lineOfVerse ? u"/" : u""));
        }
    }
    return out;
}

}  // namespace

// Each row is encoded by LessonBytes, turned into pieces by SpokenLesson without naming a
// language, then flattened by Said. The rows differ mainly in the first two numbers of a
// paragraph: with 0x81 and 64 a leading "1 " is dropped as a label, and 0x01 instead of 0x81 gives
// a line of verse.
TEST(SpokenText, Lessons) {
    struct Case {
        const char* name;
        // Some texts are split right after an escape because a \x escape takes in every hex digit
        // that follows. Written as one literal, "\x96" and "43:34" would begin with the escape
        // \x9643, which does not fit a char. Keep the split when the next character is 0-9, a-f or
        // A-F.
        std::vector<FixtureParagraph> paras;
        std::vector<std::u16string> said;
    } cases[] = {
        {"range line, heading and verse range, then labelled verses without their labels",
         {{0xA2, 0,
           "Genesis 42:1\x96"
           "43:34"},
          {0xCC, 0, "Genesis 42"},
          {0xC1, 0,
           "Verses 1\x96"
           "38"},
          {0x81, 64, "1 Now Jacob saw that there was grain in Egypt."},
          {0x81, 64,
           "2 He said, \x93"
           "Behold!\x94"}},
         {u"Genesis 42:1 to 43:34", u"Genesis 42", u"Verses 1 to 38",
          u"Now Jacob saw that there was grain in Egypt.", u"He said, \u201CBehold!\u201D"}},
        {"punctuation kept: Windows-1252 quotes, apostrophe, dash and ellipsis",
         {{0x81, 0, "Joseph\x92s brothers \x97 all ten\x85 came; \x91yes\x92?"}},
         {u"Joseph\u2019s brothers \u2014 all ten\u2026 came; \u2018yes\u2019?"}},
        {"a continuation keeps its first word, its spaces go",
         {{0x81, 64, "7 He said to them, \x93Where did you come from?\x94"},
          {0x81, 64,
           " They said, \x93"
           "From Canaan.\x94"}},
         {u"He said to them, \u201CWhere did you come from?\u201D",
          u"They said, \u201C"
          u"From Canaan.\u201D"}},
        {"poetry: lines of a verse go on, the last one ends the verse",
         {{0x01, 64, "1 The heavens declare the glory of God."},
          {0x01, 88, " The expanse shows his handiwork."},
          {0x81, 64, " Day after day they pour out speech,"},
          {0x81, 64, "2 Night after night"}},
         {u"The heavens declare the glory of God./", u"The expanse shows his handiwork./",
          u"Day after day they pour out speech,", u"Night after night"}},
        {"a rule is a pause; one of length 0 is nothing",
         {{0x81, 0, "End of Genesis."}, {0xC7, 197, ""}, {0xC7, 0, ""}, {0xCC, 0, "Exodus 1"}},
         {u"End of Genesis.", u"|", u"Exodus 1"}},
        {"headings and range lines once: a repeat is not said again, body text is",
         {{0xCC, 0, "Psalm 23"},
          {0xC1, 0,
           "Verses 1\x96"
           "6"},
          {0x81, 0, "Amen."},
          {0xCC, 0, "Psalm 23"},
          {0xC1, 0,
           "Verses 1\x96"
           "6"},
          {0x81, 0, "Amen."}},
         {u"Psalm 23", u"Verses 1 to 6", u"Amen.", u"Amen."}},
        {"the bullet label goes; a first paragraph that starts with a space still has a label",
         {{0x81, 64, "  3 first"}, {0x81, 64, "\x95 the lamp"}},
         {u"first", u"the lamp"}},
        {"nothing left to say: an empty paragraph, a label alone, undefined bytes",
         {{0x81, 0, ""}, {0x81, 64, "12"}, {0x81, 0, "\x81\x8D \x90"}, {0x89, 0, "Beloved"}},
         {u"Beloved"}},
        {"spaces run together, none at the ends; a dash between words stays",
         {{0x81, 12, "  the  day \x96 and the  night  "}},
         {u"the day \u2013 and the night"}},
        {"bytes above 0x9F are their characters",
         {{0x81, 0, "caf\xE9 \xA0na\xEFve"}},
         {u"caf\u00E9 na\u00EFve"}},
        {"no paragraph at all", {}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> text = LessonBytes(c.paras);
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the name
        // tells which row it was.
        EXPECT_EQ(Said(SpokenLesson(text)), c.said) << c.name;
    }
}

// Pieces carry byte offsets into the lesson, and FirstSpokenPiece turns an offset back into an
// index. A paragraph takes two bytes, its text and a terminator, so "Ab" fills 0 to 4 and the
// empty rule 5 to 7.
TEST(SpokenText, PiecesKnowTheirParagraphs) {
    // Offsets: heading 0-4 (terminator 4), rule 5-7, labelled body 8-14, body 15-19, end 20.
    const std::vector<uint8_t> text =
        LessonBytes({{0xCC, 0, "Ab"}, {0xC7, 197, ""}, {0x81, 64, "1 xy"}, {0x81, 0, "zw"}});
    const std::vector<SpokenPiece> pieces = SpokenLesson(text);
    // Must stop the test on failure: the loop below indexes bounds by piece, and a fifth piece
    // would read past its four rows.
    ASSERT_EQ(pieces.size(), 4u);
    // The end is the offset of the terminator itself, not one past it, so here each piece starts
    // at the previous end plus one.
    const uint32_t bounds[][2] = {{0, 4}, {5, 7}, {8, 14}, {15, 19}};
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i].start, bounds[i][0]) << i;
        EXPECT_EQ(pieces[i].end, bounds[i][1]) << i;
    }
    // The expected index is that of the first piece whose end is not before the offset: 4 is still
    // the heading's terminator and gives 0, while 5 gives 1. Offset 20 lies past the last end, 19,
    // and gives 4, the number of pieces, so a caller must check the result before indexing with
    // it.
    struct Start {
        uint32_t offset;
        size_t piece;
    } starts[] = {{0, 0}, {3, 0}, {4, 0}, {5, 1}, {10, 2}, {14, 2}, {15, 3}, {19, 3}, {20, 4}};
    for (const Start& s : starts) {
        EXPECT_EQ(FirstSpokenPiece(pieces, s.offset), s.piece) << "offset " << s.offset;
    }
    // A paragraph with nothing to say: the view's top there starts at the next piece.
    const std::vector<uint8_t> gap = LessonBytes({{0x81, 0, "a"}, {0x81, 64, "7"}, {0x81, 0, "b"}});
    const std::vector<SpokenPiece> two = SpokenLesson(gap);
    ASSERT_EQ(two.size(), 2u);
    // Here "a" takes 0 to 3, the lone label 4 to 7 and "b" 8 to 11. Offset 5 falls in the
    // paragraph that made no piece, so the answer is "b", index 1.
    EXPECT_EQ(FirstSpokenPiece(two, 5), 1u);
}

// The break depends on what was said: 250ms after a line of verse, 500ms after a paragraph. The
// rule's 1200ms replaces the break after "d" instead of adding to it. Markup characters in the
// lesson must come out as entities, or its "</speak>" would end the document early.
TEST(SpokenText, SsmlEscapesAndBreaks) {
    const std::vector<uint8_t> text = LessonBytes({{0x01, 64,
                                                    "1 a <b> & \x93"
                                                    "c\x94"},
                                                   {0x81, 64, " d"},
                                                   {0xC7, 172, ""},
                                                   {0x81, 0, "</speak><audio src=x>"}});
    // The pieces hold UTF-16 while the SSML is UTF-8, so the opening quote, 0x93 in the lesson, is
    // expected as the three bytes E2 80 9C.
    EXPECT_EQ(SpokenLessonSsml(SpokenLesson(text)),
              "<speak>a &lt;b&gt; &amp; \xE2\x80\x9C"
              "c\xE2\x80\x9D<break time=\"250ms\"/>\n"
              "d<break time=\"1200ms\"/>\n"
              "&lt;/speak&gt;&lt;audio src=x&gt;<break time=\"500ms\"/>\n"
              "</speak>\n");
}

// The language chooses which abbreviations keep a sentence open: "La Sra. L\xF3pez dijo" stays
// whole under "es" but breaks after "Sra." under "en". Beyond the wording, the loop checks that
// the sentences' byte ranges fit the paragraph.
TEST(SpokenText, SentencesInTheTextsLanguage) {
    struct Case {
        const char* name;
        const char* language;
        std::string paragraph;  // one labelled paragraph
        std::vector<std::u16string> sentences;
    } cases[] = {
        {"points, questions and exclamations, closing quotes kept with them",
         "en",
         "1 Now Jacob saw grain. He said, \x93Why do you look at one another?\x94 And he said, "
         "\x93"
         "Behold!\x94",
         {u"Now Jacob saw grain.", u"He said, \u201CWhy do you look at one another?\u201D",
          u"And he said, \u201C"
          u"Behold!\u201D"}},
        {"titles, initials and dotted abbreviations end no sentence",
         "en",
         "2 Mr. Smith met Dr. Jones at St. Paul\x92s, e.g. Peter. J. R. Smith came too.",
         {u"Mr. Smith met Dr. Jones at St. Paul\u2019s, e.g. Peter.", u"J. R. Smith came too."}},
        {"a point before a small letter or a figure, or inside a number, ends none",
         "en",
         "3 See v. 3 and ch. 4. then more of 1.5 here",
         {u"See v. 3 and ch. 4. then more of 1.5 here"}},
        {"a year before a capital and an ellipsis do end one",
         "en",
         "4 In the year 30. Then he waited\x85 So he left.",
         {u"In the year 30.", u"Then he waited\u2026", u"So he left."}},
        {"Spanish: its abbreviations, inverted marks begin a sentence",
         "es",
         "5 La Sra. L\xF3pez dijo: \xBF"
         "D\xF3nde est\xE1? \xA1"
         "Aqu\xED! Y se fue.",
         {u"La Sra. L\u00F3pez dijo: \u00BFD\u00F3nde est\u00E1?",
          u"\u00A1"
          u"Aqu\u00ED!",
          u"Y se fue."}},
        {"the same words in English: Sra. is no abbreviation there",
         "en",
         "6 La Sra. L\xF3pez dijo.",
         {u"La Sra.", u"L\u00F3pez dijo."}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> text = LessonBytes({{0x81, 64, c.paragraph}});
        const std::vector<SpokenPiece> pieces = SpokenLesson(text, c.language);
        // The checks below read pieces[0], so any other count has to end the test here.
        ASSERT_EQ(pieces.size(), 1u) << c.name;
        std::vector<std::u16string> said;
        std::u16string joined;
        // Holds the end of the previous sentence, beginning at the paragraph's start, so that an
        // overlap or a step backwards shows up.
        uint32_t after = pieces[0].start;
        for (const SpokenSentence& s : pieces[0].sentences) {
            said.push_back(s.text);
            // Joining with single spaces must rebuild the piece's text exactly, which catches a
            // word lost, repeated or moved between sentences.
            joined += (joined.empty() ? u"" : u" ") + s.text;
            // Each covers its own bytes, in order, the label left out.
            EXPECT_GE(s.from, after) << c.name;
            EXPECT_GT(s.to, s.from) << c.name;
            EXPECT_LE(s.to, pieces[0].end) << c.name;
            // The range may leave a gap before a sentence, but must not begin on the space that
            // separates it from the one before.
            EXPECT_NE(text[s.from], ' ') << c.name;
            after = s.to;
        }
        EXPECT_EQ(said, c.sentences) << c.name;
        EXPECT_EQ(joined, pieces[0].text) << c.name;
        // The first begins after the label, the last ends at the paragraph's end.
        ASSERT_FALSE(pieces[0].sentences.empty()) << c.name;
        // The 4 holds only while every label in the table is a single digit and a space; a row
        // labelled "12 " would need 5.
        EXPECT_EQ(pieces[0].sentences.front().from, pieces[0].start + 4)
            << c.name;  // style, measure, "1 "
        // A sentence's end is exclusive: the last one equals the terminator's offset, one past the
        // final character.
        EXPECT_EQ(pieces[0].sentences.back().to, pieces[0].end) << c.name;
    }
}
