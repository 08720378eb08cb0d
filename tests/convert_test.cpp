// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The converter from the SWORD text: reading diatheke's markup, the balanced split into day
// portions, the styling of a lesson and the table of contents, on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/section_index.h"
#include "tools/convert/edition_plan.h"
#include "tools/convert/sword_text.h"

namespace {

// diatheke "-f internal -o h" lines, shaped as the module gives them: preverse material before
// the key, repeated on verses that have none of their own, words in <w> elements.
constexpr std::string_view kFixture =
    "<title canonical=\"true\" type=\"psalm\">A Psalm by David.</title> <lg sID=\"g1\"/> "
    "<l level=\"1\" sID=\"g2\"/>Psalms 1:1: <w savlm=\"x\">Blessed</w> is the man;"
    "<l eID=\"g2\" level=\"1\"/> <l level=\"2\" sID=\"g3\"/>nor stand\xE2\x80\xA6<l eID=\"g3\" "
    "level=\"2\"/>\n"
    "<title canonical=\"true\" type=\"psalm\">A Psalm by David.</title> <lg sID=\"g1\"/> "
    "<l level=\"1\" sID=\"g2\"/>Psalms 2:1: Why do the nations rage,<l eID=\"g6\" "
    "level=\"1\"/> <l level=\"2\" sID=\"g7\"/>and the peoples plot?<l eID=\"g7\" level=\"2\"/>\n"
    "<div sID=\"g4\" type=\"x-p\"/>Genesis 1:1: <w savlm=\"a\">In</w> <w>the</w> "
    "<w>beginning</w>, <w>God</w><w>created</w> <w>the</w> <w>heavens</w> <w>and</w> "
    "<w>the</w> <w>earth</w>.\n"
    "<div sID=\"g4\" type=\"x-p\"/>Genesis 1:2: <w>God</w> said, \xE2\x80\x9C<w>Let</w> "
    "there be light,\xE2\x80\x9D and Yahweh,<w>Yahweh</w> &amp; \xD7\x90 \xE4\xB8\xAD."
    "<lb type=\"x-p\"/>Then more.\n"
    "<div sID=\"g5\" type=\"x-p\"/>Genesis 2:1: <speaker>Beloved</speaker> Text "
    "<note>a note</note>here.\n"
    "(engWEB2015eb)\n";

TEST(ReadSwordText, VersesInHebrewOrderWithTheirBlocks) {
    TextStats stats;
    const std::vector<Verse> verses = ReadSwordText(kFixture, &stats);
    ASSERT_EQ(verses.size(), 5u);
    EXPECT_EQ(stats.lines, 5);
    EXPECT_EQ(stats.dropped, 1);  // the CJK character
    // Genesis (Torah) comes before Psalms (Writings) whatever the input order.
    EXPECT_EQ(HebrewBooks()[verses[0].book].title, "Genesis");
    EXPECT_EQ(HebrewBooks()[verses[3].book].title, "Psalms");

    const Verse& g11 = verses[0];
    EXPECT_TRUE(g11.paragraphStart);
    ASSERT_EQ(g11.blocks.size(), 1u);
    EXPECT_EQ(g11.blocks[0].text, "In the beginning, God created the heavens and the earth.");

    const Verse& g12 = verses[1];
    EXPECT_FALSE(g12.paragraphStart) << "a repeated preverse must not start a paragraph again";
    ASSERT_EQ(g12.blocks.size(), 2u);
    EXPECT_EQ(g12.blocks[0].text,
              "God said, \x93Let there be light,\x94 and Yahweh, Yahweh & Aleph .");
    EXPECT_EQ(g12.blocks[1].kind, BlockKind::Prose);
    EXPECT_EQ(g12.blocks[1].text, "Then more.");

    const Verse& g21 = verses[2];
    ASSERT_EQ(g21.blocks.size(), 2u);
    EXPECT_EQ(g21.blocks[0].kind, BlockKind::Speaker);
    EXPECT_EQ(g21.blocks[0].text, "Beloved");
    EXPECT_EQ(g21.blocks[1].text, "Text here.") << "notes are left out";

    const Verse& ps = verses[3];
    ASSERT_EQ(ps.blocks.size(), 3u);
    EXPECT_EQ(ps.blocks[0].kind, BlockKind::Title);
    EXPECT_EQ(ps.blocks[0].text, "A Psalm by David.");
    EXPECT_EQ(ps.blocks[1].kind, BlockKind::Line1);
    EXPECT_EQ(ps.blocks[1].text, "Blessed is the man;");
    EXPECT_EQ(ps.blocks[2].kind, BlockKind::Line2);
    EXPECT_EQ(ps.blocks[2].text, "nor stand\x85");

    // Its preverse repeated from the verse before, this verse lost the start of its first line.
    const Verse& ps2 = verses[4];
    ASSERT_EQ(ps2.blocks.size(), 2u);
    EXPECT_EQ(ps2.blocks[0].kind, BlockKind::Line1);
    EXPECT_EQ(ps2.blocks[0].text, "Why do the nations rage,");
    EXPECT_EQ(ps2.blocks[1].kind, BlockKind::Line2);
}

TEST(ToCp1252, TypographyBecomesItsByteAndTheRestIsNeverGarbled) {
    struct Case {
        const char* name;
        std::string_view utf8;
        std::string_view bytes;
        int dropped;
    } cases[] = {
        {"quotes and dashes",
         "\xE2\x80\x98"
         "a\xE2\x80\x99 \xE2\x80\x93 \xE2\x80\x94",
         "\x91"
         "a\x92 \x96 \x97",
         0},
        {"Latin-1 letters", "caf\xC3\xA9", "caf\xE9", 0},
        {"no-break space is a space",
         "a\xC2\xA0"
         "b",
         "a b", 0},
        {"minus sign spelled as hyphen",
         "\xE2\x88\x92"
         "1",
         "-1", 0},
        {"unknown dropped and counted",
         "a\xE4\xB8\xAD"
         "b",
         "ab", 1},
        {"broken UTF-8 dropped", "a\xC3", "a", 1},
    };
    for (const Case& c : cases) {
        int dropped = 0;
        EXPECT_EQ(ToCp1252(c.utf8, &dropped), c.bytes) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

// Verses of chosen sizes: `sizes[b][c]` is the verse count of chapter c of book b, each verse
// holding `width` letters.
std::vector<Verse> MakeVerses(const std::vector<std::vector<int>>& chapters, int width,
                              const std::vector<int>& books) {
    std::vector<Verse> verses;
    for (size_t b = 0; b < chapters.size(); ++b) {
        for (size_t c = 0; c < chapters[b].size(); ++c) {
            for (int v = 1; v <= chapters[b][c]; ++v) {
                Verse verse{books[b], static_cast<int>(c) + 1, v, v == 1, {}};
                verse.blocks.push_back(VerseBlock{BlockKind::Prose, std::string(width, 'x')});
                verses.push_back(verse);
            }
        }
    }
    return verses;
}

std::vector<size_t> Starts(const std::vector<Portion>& portions) {
    std::vector<size_t> starts;
    for (const Portion& p : portions) starts.push_back(p.first);
    return starts;
}

TEST(SplitPortions, CutsAtChaptersWhenSizesAllowAndInsideLargeChapters) {
    // Genesis: four equal chapters; two portions take two chapters each.
    const std::vector<Verse> even = MakeVerses({{10, 10, 10, 10}}, 100, {0});
    EXPECT_EQ(Starts(SplitPortions(even, 2, SplitOptions{})), (std::vector<size_t>{0, 20}));

    // One chapter four times the size of the others is cut inside.
    const std::vector<Verse> large = MakeVerses({{10, 40, 10}}, 100, {0});
    const std::vector<Portion> portions = SplitPortions(large, 3, SplitOptions{});
    ASSERT_EQ(portions.size(), 3u);
    EXPECT_GT(portions[1].first, 10u);
    EXPECT_LT(portions[1].first, 50u);
    EXPECT_EQ(portions[2].end, large.size());

    // A book start is preferred to a chapter start nearby.
    const std::vector<Verse> books = MakeVerses({{10, 10, 8}, {12, 10}}, 100, {0, 1});
    EXPECT_EQ(Starts(SplitPortions(books, 2, SplitOptions{})), (std::vector<size_t>{0, 28}));

    // The size limit holds: 30 verses of ~1 KB cannot go into 2 portions of 12 KB.
    EXPECT_TRUE(SplitPortions(MakeVerses({{30}}, 1000, {0}), 2, SplitOptions{13000}).empty());
    EXPECT_TRUE(SplitPortions(MakeVerses({{3}}, 10, {0}), 4, SplitOptions{}).empty());
}

struct Paragraph {
    uint8_t style;
    uint8_t measure;
    std::string text;
};

std::vector<Paragraph> Walk(const std::vector<uint8_t>& b) {
    std::vector<Paragraph> out;
    size_t i = 0;
    while (i + 1 < b.size() && b[i] != 0) {
        size_t end = i + 2;
        while (end < b.size() && b[end] != 0) ++end;
        out.push_back(Paragraph{
            b[i], b[i + 1],
            std::string(b.begin() + static_cast<long>(i) + 2, b.begin() + static_cast<long>(end))});
        i = end + 1;
    }
    return out;
}

TEST(RenderPortion, StylesHeadingsVersesLinesAndRules) {
    TextStats stats;
    std::vector<Verse> verses = ReadSwordText(kFixture, &stats);
    const std::vector<uint8_t> lesson = RenderPortion(verses, Portion{0, verses.size()});
    ASSERT_GE(lesson.size(), 3u);
    EXPECT_EQ(std::vector<uint8_t>(lesson.end() - 3, lesson.end()),
              (std::vector<uint8_t>{0, 0, 0}));
    const std::vector<Paragraph> p = Walk(lesson);
    const std::vector<Paragraph> expected = {
        {0xA2, 0, "Genesis 1:1\x96Psalms 2:1"},
        {0xCC, 0, "Genesis 1"},
        {0xC1, 0,
         "Verses 1\x96"
         "2"},
        {0x81, 192, "1 In the beginning, God created the heavens and the earth."},
        {0x81, 192, "2 God said, \x93Let there be light,\x94 and Yahweh, Yahweh & Aleph ."},
        {0x81, 64, " Then more."},
        {0xCC, 0, "Genesis 2"},
        {0xC1, 0, "Verse 1"},
        {0x89, 0, "Beloved"},
        {0x81, 192, "1 Text here."},
        {0xC7, 197, ""},
        {0xCC, 0, "Psalm 1"},
        {0xC1, 0, "Verse 1"},
        {0x82, 12, "A Psalm by David."},
        {0x01, 192, "1 Blessed is the man;"},  // no blank row inside a verse's poem
        {0x81, 88, " nor stand\x85"},
        {0xCC, 0, "Psalm 2"},
        {0xC1, 0, "Verse 1"},
        {0x01, 192, "1 Why do the nations rage,"},
        {0x81, 88, " and the peoples plot?"},
    };
    ASSERT_EQ(p.size(), expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].style, expected[i].style) << i;
        EXPECT_EQ(p[i].measure, expected[i].measure) << i;
        EXPECT_EQ(p[i].text, expected[i].text) << i;
    }
}

TEST(CommonCycleSchedule, RunsFromNineteenKislevOverFullMonths) {
    const Schedule s = CommonCycleSchedule();
    ASSERT_EQ(s.slots.size(), 355u);
    EXPECT_EQ(s.slots.front(), 0x0913);  // 19 Kislev
    EXPECT_EQ(s.slots.back(), 0x0912);   // 18 Kislev
    std::vector<LessonId> sorted = s.slots;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (LessonId id : s.slots) EXPECT_LE(id & 0x1F, 30) << id;
    ASSERT_EQ(s.joined.size(), 2u);
    EXPECT_EQ(s.joined[0].id, 0x081F);
    EXPECT_EQ(s.joined[0].first, 0x081D);
    EXPECT_EQ(s.joined[0].second, 0x081E);
}

// Day by day over four centuries, each cycle meets the slots of its schedule in order; a short
// Cheshvan or Kislev meets its days 29 and 30 on its one day 29 (lesson 31).
TEST(Schedules, EveryDayOfEveryCycleMeetsTheNextSlot) {
    const Schedule common = CommonCycleSchedule(), leap = LeapCycleSchedule();
    ASSERT_EQ(leap.slots.size(), 385u);
    for (LessonId id : leap.slots) ASSERT_TRUE(id & kLeapCycleBit) << id;
    std::set<std::tuple<bool, int, int>> kinds;  // leap, Kislev length, Cheshvan length
    for (int year = 5600; year < 6000; ++year) {
        const bool isLeap = IsLeapCycleDate(HebrewDate{9, 19, year});
        kinds.insert({isLeap, HebrewMonthLength(9, year), HebrewMonthLength(8, year + 1)});
        std::vector<LessonId> met;
        const FixedDay last = HebrewToFixed(9, 18, year + 1);
        for (FixedDay f = HebrewToFixed(9, 19, year); f <= last; ++f) {
            const LessonId id = ScheduleLessonId(FixedToHebrew(f));
            if ((id & 0x1F) == 31) {
                met.push_back(static_cast<LessonId>(id - 2));
                met.push_back(static_cast<LessonId>(id - 1));
            } else {
                met.push_back(id);
            }
        }
        ASSERT_EQ(met, isLeap ? leap.slots : common.slots) << "cycle from 19 Kislev " << year;
    }
    EXPECT_EQ(kinds.size(), 8u) << "both kinds of cycle with both lengths of Kislev and Cheshvan";
}

// The text of a lesson's first paragraph.
std::string FirstParagraph(const std::vector<uint8_t>& lesson) {
    if (lesson.size() < 3) return {};
    const auto end = std::find(lesson.begin() + 2, lesson.end(), 0);
    return std::string(lesson.begin() + 2, end);
}

TEST(PlanEdition, JoinedLessonsAndTableOfContents) {
    // Genesis, Obadiah and Jonah (one lesson for the two small books), Psalms with two inner
    // divisions: Psalms 1 and Psalms 42.
    std::vector<Verse> verses = MakeVerses({{20, 20}, {4}, {4, 4}}, 300, {0, 17, 18});
    for (int c = 0; c < 2; ++c) {
        for (int v = 1; v <= 20; ++v) {
            Verse verse{26, c == 0 ? 1 : 42, v, v == 1, {}};
            verse.blocks.push_back(VerseBlock{BlockKind::Line1, std::string(300, 'p')});
            verses.push_back(verse);
        }
    }
    Schedule schedule;
    schedule.slots = {0x0913, 0x0914, 0x0915, 0x0916, 0x0917};
    schedule.joined = {{0x091F, 0x0914, 0x0915}};
    EditionPlan plan;
    std::string error;
    ASSERT_TRUE(PlanEdition(verses, schedule, SplitOptions{}, &plan, &error)) << error;
    ASSERT_EQ(plan.edition.lessons.size(), 6u);

    const auto lesson = [&](LessonId id) {
        for (const SourceLesson& l : plan.edition.lessons) {
            if (l.id == id) return l.bytes;
        }
        return std::vector<uint8_t>{};
    };
    // Day 31 holds the texts of days 29 and 30 under one range line for their whole span.
    const std::vector<uint8_t> day29 = lesson(0x0914), day30 = lesson(0x0915);
    ASSERT_EQ(FirstParagraph(day29),
              "Genesis 2:1\x96"
              "20");
    ASSERT_EQ(FirstParagraph(day30), "Obadiah 1:1\x96Jonah 2:4");
    std::vector<uint8_t> joined = {0xA2, 0};
    const std::string range = "Genesis 2:1\x96Jonah 2:4";
    joined.insert(joined.end(), range.begin(), range.end());
    joined.push_back(0);
    for (const std::vector<uint8_t>* day : {&day29, &day30}) {
        const size_t text = FirstParagraph(*day).size() + 3;
        joined.insert(joined.end(), day->begin() + static_cast<long>(text), day->end() - 3);
    }
    joined.insert(joined.end(), {0, 0, 0});
    EXPECT_EQ(lesson(0x091F), joined);

    const IndexParse index = ParseIndex(plan.edition.index);
    ASSERT_TRUE(index.ended);
    EXPECT_EQ(index.size, plan.edition.index.size());
    std::vector<std::string> lines;
    for (const IndexRecord& r : index.records) {
        char head[32];
        std::snprintf(head, sizeof head, "%d %02X %04X ", r.level, r.style, r.value);
        lines.push_back(head + r.label);
    }
    const std::vector<std::string> expected = {
        // Under each book its lessons, by their span in it or, across books, by the full
        // range; the joined day 31 after the second of its days.
        "1 8C BFFE Torah",
        "2 01 BFFD Genesis",
        "3 01 4913 1:1\x96"
        "20",
        "3 01 4914 2:1\x96"
        "20",
        "1 8C BFFC Prophets",
        "2 01 BFFB The Twelve",
        "3 01 BFFA Obadiah",
        "4 01 4915 Obadiah 1:1\x96Jonah 2:4",
        "4 01 491F Genesis 2:1\x96Jonah 2:4",
        "1 8C BFF9 Writings",
        "2 01 BFF8 Psalms",
        "3 01 4916 1:1\x96"
        "20",
        "3 01 4917 42:1\x96"
        "20",
    };
    EXPECT_EQ(lines, expected);
}

}  // namespace

namespace {

// The KJV and the Reina-Valera as their modules give them: Strong's numbers in attributes,
// added words, divine names, a marker of the module's source format left in its text.
constexpr std::string_view kOtherTexts =
    "Genesis 1:1: In the <w savlm=\"strong:H7225\">beginning</w> <w lemma=\"H430\" "
    "savlm=\"strong:H0430\">God</w> <transChange type=\"added\">was</transChange> "
    "<w savlm=\"strong:H1254\">created</w> the <divineName><w>LORD</w></divineName>'s "
    "<divineName><w>Jah</w></divineName> <seg type=\"x-nested\"><divineName>Lord</divineName>"
    "</seg> \\nd <w>LORD</w></divineName> \xC2\xB6 end.\n"
    "Genesis 1:2: <w savlm=\"strong:H7225\">EN el principio</w> <w>cri\xC3\xB3</w> "
    "\xC2\xA1<w>OH</w> <w>Jehov\xC3\xA1</w>! \xC2\xBF<w>Qu\xC3\xA9</w>? "
    "\xC2\xAB<w>dijo</w>\xC2\xBB.\n";

}  // namespace

TEST(ReadSwordText, OtherModulesKeepTheirWordsWithoutNumbersOrMarkup) {
    TextStats stats;
    const std::vector<Verse> verses = ReadSwordText(kOtherTexts, &stats);
    ASSERT_EQ(verses.size(), 2u);
    EXPECT_EQ(stats.dropped, 0);
    ASSERT_EQ(verses[0].blocks.size(), 1u);
    // A divine name in a word keeps the module's case (Jah); one set bare is in small capitals.
    EXPECT_EQ(verses[0].blocks[0].text,
              "In the beginning God was created the LORD's Jah LORD LORD \xB6 end.");
    ASSERT_EQ(verses[1].blocks.size(), 1u);
    EXPECT_EQ(verses[1].blocks[0].text,
              "EN el principio cri\xF3 \xA1OH Jehov\xE1! \xBFQu\xE9? \xAB"
              "dijo\xBB.");
}

TEST(AlignVerses, EveryKeyOnceAndNoWordLost) {
    auto verse = [](int chapter, int number, std::string text) {
        Verse v{0, chapter, number, false, {}};
        if (!text.empty()) v.blocks.push_back(VerseBlock{BlockKind::Prose, std::move(text)});
        return v;
    };
    const std::vector<Verse> plan = {verse(1, 1, "a"), verse(1, 2, "b"), verse(1, 3, "c"),
                                     verse(2, 1, "d"), verse(2, 2, "e")};
    struct Case {
        const char* name;
        std::vector<Verse> text;
        std::vector<std::string> expected;  // the words of each key of the plan, joined by '|'
        int empty;
        int moved;
    };
    const Case cases[] = {
        {"same keys",
         {verse(1, 1, "A"), verse(1, 2, "B"), verse(1, 3, "C"), verse(2, 1, "D"), verse(2, 2, "E")},
         {"A", "B", "C", "D", "E"},
         0,
         0},
        // Jonah 1:17 of the English numbering is 2:1 in the Spanish one: the module leaves the
        // key empty and puts its words at the next.
        {"key left empty",
         {verse(1, 1, "A"), verse(1, 2, "B"), verse(1, 3, ""), verse(2, 1, "C D"),
          verse(2, 2, "E")},
         {"A", "B", "", "C D", "E"},
         1,
         0},
        {"key missing",
         {verse(1, 1, "A"), verse(1, 3, "B C"), verse(2, 1, "D"), verse(2, 2, "E")},
         {"A", "", "B C", "D", "E"},
         1,
         0},
        {"extra keys join the verse before",
         {verse(1, 1, "A"), verse(1, 2, "B"), verse(1, 3, "C"), verse(1, 4, "C2"), verse(2, 1, "D"),
          verse(2, 2, "E"), verse(2, 3, "E2")},
         {"A", "B", "C|C2", "D", "E|E2"},
         0,
         2},
        {"out of order",
         {verse(2, 2, "E"), verse(1, 1, "A"), verse(2, 1, "D"), verse(1, 2, "B"), verse(1, 3, "C")},
         {"A", "B", "C", "D", "E"},
         0,
         0},
    };
    for (const Case& c : cases) {
        AlignStats stats;
        const std::vector<Verse> out = AlignVerses(plan, c.text, &stats);
        ASSERT_EQ(out.size(), plan.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(std::tie(out[i].book, out[i].chapter, out[i].verse),
                      std::tie(plan[i].book, plan[i].chapter, plan[i].verse))
                << c.name;
            std::string words;
            for (const VerseBlock& b : out[i].blocks) words += (words.empty() ? "" : "|") + b.text;
            EXPECT_EQ(words, c.expected[i]) << c.name << " key " << i;
        }
        EXPECT_EQ(stats.empty, c.empty) << c.name;
        EXPECT_EQ(stats.moved, c.moved) << c.name;
    }
}

TEST(RenderEdition, AnotherTextCutAtThePlannedVersesInItsLanguage) {
    TextStats stats;
    const std::vector<Verse> planText = ReadSwordText(kFixture, &stats);
    // The Spanish text has words for Genesis 1:1 and Psalms 2:1 only.
    const std::string spanish =
        "Genesis 1:1: <w>EN el principio cri\xC3\xB3 Dios</w>.\n"
        "Psalms 2:1: \xC2\xBFPor qu\xC3\xA9?\n";
    AlignStats align;
    const std::vector<Verse> aligned =
        AlignVerses(planText, ReadSwordText(spanish, &stats), &align);
    EXPECT_EQ(align.empty, 3);
    const std::vector<Paragraph> p =
        Walk(RenderPortion(aligned, Portion{0, aligned.size()}, SpanishLanguage()));
    const std::vector<Paragraph> expected = {
        {0xA2, 0, "G\xE9nesis 1:1\x96Salmos 2:1"},
        {0xCC, 0, "G\xE9nesis 1"},
        {0xC1, 0,
         "Vers\355culos 1\x96"
         "2"},
        {0x81, 192, "1 EN el principio cri\xF3 Dios."},
        {0x81, 192, "2 \x97"},  // a verse without words of its own keeps its number
        {0xCC, 0, "G\xE9nesis 2"},
        {0xC1, 0, "Vers\355culo 1"},
        {0x81, 192, "1 \x97"},
        {0xC7, 197, ""},
        {0xCC, 0, "Salmo 1"},
        {0xC1, 0, "Vers\355culo 1"},
        {0x81, 192, "1 \x97"},
        {0xCC, 0, "Salmo 2"},
        {0xC1, 0, "Vers\355culo 1"},
        {0x81, 192, "1 \xBFPor qu\xE9?"},
    };
    ASSERT_EQ(p.size(), expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].style, expected[i].style) << i;
        EXPECT_EQ(p[i].text, expected[i].text) << i;
    }

    // Portions that do not fit the text are refused, not cut short.
    const Schedule schedule = CommonCycleSchedule();
    std::vector<Portion> portions(schedule.slots.size(), Portion{0, 1});
    portions.back() = Portion{0, aligned.size() + 1};
    EditionSource edition;
    std::string error;
    EXPECT_FALSE(RenderEdition(aligned, schedule, portions, SpanishLanguage(), SplitOptions{},
                               &edition, &error));
    EXPECT_FALSE(error.empty());
}
