// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The verse model: references written out in both languages, the verse of every byte of a
// small lesson, and the verses of every lesson of every built text against its range line.
#include "textview/verses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "built_edition.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "textview/lesson_text.h"
#include "textview/search_list.h"
#include "textview/verse_lookup.h"
#include "tools/pack/edition_source.h"

namespace {

constexpr int kGenesis = 0, kObadiah = 17, kJonah = 18, kPsalms = 26, kSong = 29, kIsaiah = 11;

VerseRef V(int book, int chapter, int verse) {
    return {static_cast<int16_t>(book), static_cast<int16_t>(chapter), static_cast<int16_t>(verse)};
}

void ShowBuiltText(int index) {
    ClearResources();
    InstallTexts(BuiltTexts());
    const TextEntry& t = BuiltTexts()[static_cast<size_t>(index)];
    InstallEditionTables(EditionKind::Complete, t.common, t.leap);
}

}  // namespace

TEST(VerseReference, IsWrittenAsReadersWriteIt) {
    struct Case {
        VerseRange range;
        RefLanguage language;
        const char* text;
    };
    const Case cases[] = {
        {{V(kGenesis, 1, 1), V(kGenesis, 1, 1)}, RefLanguage::English, "Genesis 1:1"},
        {{V(kGenesis, 1, 1), V(kGenesis, 1, 3)}, RefLanguage::English, "Genesis 1:1\u20133"},
        {{V(kGenesis, 1, 1), V(kGenesis, 1, 3)}, RefLanguage::Spanish, "G\u00e9nesis 1:1\u20133"},
        {{V(kGenesis, 1, 31), V(kGenesis, 2, 3)}, RefLanguage::English, "Genesis 1:31\u20132:3"},
        {{V(kSong, 8, 14), V(kIsaiah, 1, 2)},
         RefLanguage::English,
         "Song of Solomon 8:14\u2013Isaiah 1:2"},
        {{V(kPsalms, 23, 0), V(kPsalms, 23, 0)}, RefLanguage::English, "Psalm 23"},
        {{V(kPsalms, 23, 1), V(kPsalms, 23, 3)}, RefLanguage::Spanish, "Salmo 23:1\u20133"},
        {{V(kPsalms, 22, 31), V(kPsalms, 23, 2)}, RefLanguage::English, "Psalms 22:31\u201323:2"},
        {{V(kPsalms, 23, 0), V(kPsalms, 24, 0)}, RefLanguage::Spanish, "Salmos 23\u201324"},
        {{V(kObadiah, 1, 0), V(kObadiah, 1, 0)}, RefLanguage::Spanish, "Abd\u00edas"},
        {{V(kObadiah, 1, 21), V(kJonah, 1, 2)},
         RefLanguage::English,
         "Obadiah 1:21\u2013Jonah 1:2"},
        {{V(9, 3, 5), V(9, 3, 5)}, RefLanguage::Spanish, "1 Reyes 3:5"},
        {{VerseRef{}, VerseRef{}}, RefLanguage::English, ""},
        {{V(kBookCount, 1, 1), V(kBookCount, 1, 1)}, RefLanguage::English, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatReference(c.range, c.language), c.text);
    }
    EXPECT_EQ(FormatReference(V(kGenesis, 12, 10), RefLanguage::English), "Genesis 12:10");
}

TEST(VerseReference, EachTextHasItsShortNameAndLanguage) {
    InstallTexts(BuiltTexts());
    EXPECT_EQ(TextShortName(FindText("web")), "WEB");
    EXPECT_EQ(TextShortName(FindText("kjv")), "KJV");
    EXPECT_EQ(TextShortName(FindText("rv1909")), "RV1909");
    EXPECT_EQ(TextShortName(7), "");
    EXPECT_EQ(TextLanguageOf(FindText("rv1909")), RefLanguage::Spanish);
    EXPECT_EQ(TextLanguageOf(FindText("kjv")), RefLanguage::English);
    InstallTexts({});
}

// Every paragraph kind of a lesson: the range line and the rule go with the heading after
// them, a superscription and a speaker with the verse after them, the centred range with its
// heading, poetry lines with their verse; what follows the last verse stays with it.
TEST(VerseMap, NamesTheVerseOfEveryByte) {
    LessonBuilder b;
    b.Add(0xA2, 0,
          "Salmos 22:31\x96"
          "23:2");               // range line
    b.Add(0xCC, 0, "Salmo 22");  // heading
    b.Add(0xC1, 0,
          "Vers\xED"
          "culo 31");                     // its verses
    b.Add(0x81, 192, "31 Vendr\xE1n");    // verse 31
    b.Add(0x01, 64, " y anunciar\xE1n");  // a further line of it
    b.Add(0xCC, 0, "Salmo 23");
    b.Add(0xC1, 0,
          "Vers\xED"
          "culos 1\x96"
          "2");
    b.Add(0x82, 12, "Salmo de David.");  // superscription of verse 1
    b.Add(0x81, 192, "1 Jehov\xE1 es mi pastor");
    b.Add(0x89, 0, "Ella");  // speaker of verse 2
    b.Add(0x81, 192, "2 En lugares");
    b.Add(0xC7, 197, "");  // rule before the next book
    b.Add(0xCC, 0, "Obadiah");
    b.Add(0x81, 192, "1 The vision");
    const std::vector<uint8_t> text = b.Finish();

    const LessonVerses map = MapLessonVerses(text);
    std::vector<VerseRef> byParagraph;
    ParagraphWalk walk(text);
    Paragraph p{};
    while (walk.Next(&p)) {
        const VerseRef at = VerseAt(map, p.offset);
        EXPECT_EQ(VerseAt(map, p.textOffset + p.textLength), at) << "its terminator";
        byParagraph.push_back(at);
    }
    const std::vector<VerseRef> expected = {
        V(kPsalms, 22, 0),  V(kPsalms, 22, 0), V(kPsalms, 22, 0), V(kPsalms, 22, 31),
        V(kPsalms, 22, 31), V(kPsalms, 23, 0), V(kPsalms, 23, 0), V(kPsalms, 23, 1),
        V(kPsalms, 23, 1),  V(kPsalms, 23, 2), V(kPsalms, 23, 2), V(kObadiah, 1, 0),
        V(kObadiah, 1, 0),  V(kObadiah, 1, 1),
    };
    EXPECT_EQ(byParagraph, expected);
    // Every byte is in a run, the end byte with the last verse.
    EXPECT_EQ(VerseAt(map, walk.cursor()), V(kObadiah, 1, 1));
    EXPECT_FALSE(VerseAt(map, static_cast<uint32_t>(text.size())).valid());
    for (size_t i = 1; i < map.spans.size(); ++i) {
        EXPECT_EQ(map.spans[i].begin, map.spans[i - 1].end);
    }
    const VerseSpan* verse1 = VerseSpanOf(map, V(kPsalms, 23, 1));
    ASSERT_NE(verse1, nullptr);
    EXPECT_EQ(std::string(text.begin() + verse1->begin + 2, text.begin() + verse1->begin + 7),
              "Salmo");
    EXPECT_EQ(VerseSpanOf(map, V(kPsalms, 23, 3)), nullptr);
}

TEST(VerseMap, StaysInsideDamagedBytes) {
    const std::vector<std::vector<uint8_t>> texts = {
        {},
        {0xCC},
        {0xCC, 0, 'P', 's'},
        {0x81, 192, '1', ' '},
        {0xCC, 0, 'J', 'o', 'b', 0, 0x81, 192, '9', '9', '9', '9'},
    };
    for (const std::vector<uint8_t>& t : texts) {
        const LessonVerses map = MapLessonVerses(t);
        for (const VerseSpan& s : map.spans) {
            EXPECT_LE(s.begin, s.end);
            EXPECT_LE(s.end, t.size());
        }
    }
}

// In each built text, each lesson's verses run on without a gap from where its range line
// says it starts to where it says it ends, and all three texts map the same verses.
TEST(VerseMap, EveryLessonOfEveryTextRunsFromItsFirstVerseToItsLast) {
    ASSERT_EQ(BuiltTexts().size(), 3u);
    std::set<LessonId> ids;
    for (FixedDay d = HebrewToFixed(9, 19, 5786); d < HebrewToFixed(9, 19, 5787); ++d) {
        SetCurrentDay(d, 1);
        ids.insert(gReader.day.lessonId);
    }
    for (LessonId id : ids) {
        std::vector<VerseRef> first;
        for (int t = 0; t < 3; ++t) {
            ShowBuiltText(t);
            const LessonText text = LoadLesson(id);
            ASSERT_TRUE(text) << std::hex << id;
            const LessonVerses map = MapLessonVerses(text.span());
            std::vector<VerseRef> verses;
            for (const VerseSpan& s : map.spans) {
                ASSERT_TRUE(s.ref.valid()) << std::hex << id << " at " << s.begin;
                if (s.ref.verse > 0) verses.push_back(s.ref);
            }
            ASSERT_FALSE(verses.empty());
            for (size_t i = 1; i < verses.size(); ++i) {
                const VerseRef& a = verses[i - 1];
                const VerseRef& b = verses[i];
                const bool next =
                    (b.book == a.book && b.chapter == a.chapter && b.verse == a.verse + 1) ||
                    (b.book == a.book && b.chapter == a.chapter + 1 && b.verse == 1) ||
                    (b.book == a.book + 1 && b.chapter == 1 && b.verse == 1);
                ASSERT_TRUE(next) << std::hex << id << " text " << t << ": "
                                  << FormatReference(a, RefLanguage::English) << " then "
                                  << FormatReference(b, RefLanguage::English);
            }
            if (t == 0) {
                first = verses;
                const std::string range(reinterpret_cast<const char*>(text.data()) + 2);
                const auto [b0, c0, v0] = RangeStart(range);
                const auto [b1, c1, v1] = RangeEnd(range);
                EXPECT_EQ(verses.front(), V(b0, c0, v0)) << range;
                EXPECT_EQ(verses.back(), V(b1, c1, v1)) << range;
            } else {
                EXPECT_EQ(verses, first) << std::hex << id << " text " << t;
            }
        }
    }
    ClearResources();
    ResetReaderState();
}

namespace {

// The references of a search's hits, in list order, written in the shown text's language.
std::vector<std::string> HitVerses(std::string_view needle, int text, size_t count) {
    ShowBuiltText(text);
    gReader.settings.text = text;
    SetFixedLocalDate(GregorianDate{12, 1, 2026});
    SearchList list;
    MakeSearchList(&list, {reinterpret_cast<const uint8_t*>(needle.data()), needle.size()}, false);
    SetFixedLocalDate(std::nullopt);
    std::vector<std::string> out;
    for (const ListedLesson& lesson : list.lessons) {
        const LessonText lessonText = LoadLesson(lesson.id);
        const LessonVerses map = MapLessonVerses(lessonText.span());
        for (const HitContext& hit : lesson.hits) {
            // The hit lies, all of it, inside the verse it names.
            const VerseSpan* span = VerseSpanOf(map, hit.verse);
            EXPECT_TRUE(span && span->begin <= hit.offset &&
                        hit.offset + needle.size() <= span->end)
                << needle << " in " << std::hex << lesson.id << " at " << hit.offset;
            if (out.size() < count) out.push_back(FormatReference(hit.verse, TextLanguageOf(text)));
        }
    }
    return out;
}

}  // namespace

// A hit names its verse wherever in the verse it falls: at the number, late in a long verse, in
// a poetry line after the first, in a psalm's superscription; a hit in a heading or the verse
// range under it names the chapter.
TEST(VerseOfHit, EveryHitNamesTheVerseItFallsIn) {
    struct Case {
        const char* needle;
        int text;
        std::vector<std::string> verses;
    };
    const std::vector<Case> cases = {
        {"famine was severe",
         0,
         {"Genesis 12:10", "Genesis 41:56", "Genesis 41:57", "Genesis 43:1", "Genesis 47:20"}},
        {"There was a famine in the land. Abram", 0, {"Genesis 12:10"}},
        {"lack nothing", 0, {"Psalm 23:1"}},
        {"A Psalm by David.", 0, {"Psalm 4:1", "Psalm 5:1", "Psalm 6:1"}},
        {"Psalm 23", 0, {"Psalm 23"}},
        {"Verses 1\x96"
         "67",
         0,
         {"Genesis 24"}},
        {"The LORD is my shepherd", 1, {"Psalm 23:1"}},
        {"Salmo 23", 2, {"Salmo 23"}},
        {"Es mi pastor", 2, {"Isa\u00edas 44:28"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitVerses(c.needle, c.text, c.verses.size()), c.verses) << c.needle;
    }
    ClearResources();
    ResetReaderState();
}

// References as readers type them, against the day of the study cycle of 1 December 2026
// (19 Kislev 5787 to 18 Kislev 5788) and the verses they reach; and what cannot be read.
TEST(GoToReference, ReadsTheFormsReadersTypeAndSaysWhatItCannot) {
    ShowBuiltText(0);
    const CycleVerses cycle = ReadCycleVerses(GregorianToFixed(12, 1, 2026));
    ASSERT_FALSE(cycle.lessons.empty());
    struct Case {
        const char* typed;
        const char* reached;  // the range written out, or the message
        GregorianDate day;    // of the first verse; month 0 for a message
    };
    const Case cases[] = {
        {"Gen 12:10", "Genesis 12:10", {12, 3, 2026}},
        {"Genesis 12", "Genesis 12", {12, 3, 2026}},
        {"Ps 23:1-3", "Psalm 23:1\u20133", {8, 30, 2027}},
        {"Psalm 23", "Psalm 23", {8, 30, 2027}},
        {"1 Kgs 3:5", "1 Kings 3:5", {4, 27, 2027}},
        {"1Kings 3", "1 Kings 3", {4, 27, 2027}},
        {"I Kings 3:5", "1 Kings 3:5", {4, 27, 2027}},
        {"Sal 23", "Psalm 23", {8, 30, 2027}},
        {"G\u00e9nesis 1:1", "Genesis 1:1", {11, 29, 2026}},
        {"GENESIS 1:1", "Genesis 1:1", {11, 29, 2026}},
        {"gn 1,1", "Genesis 1:1", {11, 29, 2026}},
        {"Gen. 1.1", "Genesis 1:1", {11, 29, 2026}},
        {"Genesis 1:31\u20132:3", "Genesis 1:31\u20132:3", {11, 29, 2026}},
        {"Gen 1-3", "Genesis 1\u20133", {11, 29, 2026}},
        {"Song of Solomon 2:1", "Song of Solomon 2:1", {0, 0, 0}},
        {"Cant 2:1", "Song of Solomon 2:1", {0, 0, 0}},
        {"1 Reyes 3:5", "1 Kings 3:5", {4, 27, 2027}},
        {"Exodo 20", "Exodus 20", {0, 0, 0}},
        {"Obadiah 3", "Obadiah 1:3", {8, 14, 2027}},
        {"", "Type a reference, such as Genesis 12:10 or Psalm 23", {}},
        {"Psalm 23:7", "Psalm 23 has 6 verses", {}},
        {"Gen 51", "Genesis has 50 chapters", {}},
        {"Jo 1", "\u201CJo\u201D could be Joshua, Joel, Jonah or Job; type more of the name", {}},
        {"Matthew 1", "\u201CMatthew\u201D is not the name of a book in this text", {}},
        {"Gen 1:x", "\u201C:x\u201D after \u201CGen 1\u201D cannot be read", {}},
        {"Gen 1:1 foo", "\u201Cfoo\u201D after \u201CGen 1:1\u201D cannot be read", {}},
        {"Gen 3:5-1", "Genesis 3:5\u20131 ends before it begins", {}},
        {"12:10", "\u201C12:10\u201D names no book", {}},
    };
    for (const Case& c : cases) {
        const ReadReference r = ParseReference(c.typed, cycle, RefLanguage::English);
        EXPECT_EQ(r.ok ? FormatReference(r.range, RefLanguage::English) : r.message, c.reached)
            << c.typed;
        if (!r.ok || c.day.month == 0) continue;
        const CycleVerses::Lesson* lesson = LessonOfVerse(cycle, r.range.first);
        ASSERT_NE(lesson, nullptr) << c.typed;
        const GregorianDate day = FixedToGregorian(lesson->day);
        EXPECT_EQ(std::tuple(day.year, day.month, day.day),
                  std::tuple(c.day.year, c.day.month, c.day.day))
            << c.typed;
    }
    // The messages name the book in the shown text's language.
    EXPECT_EQ(ParseReference("Sal 23:7", cycle, RefLanguage::Spanish).message,
              "Salmo 23 has 6 verses");
    ClearResources();
}

// Every book, by its name in each language, reaches its first verse, and the next chapter
// after its last is refused.
TEST(GoToReference, EveryBookInBothLanguages) {
    ShowBuiltText(0);
    const CycleVerses cycle = ReadCycleVerses(GregorianToFixed(12, 1, 2026));
    for (int b = 0; b < kBookCount; ++b) {
        for (RefLanguage l : {RefLanguage::English, RefLanguage::Spanish}) {
            const std::string name(BookName(b, l));
            const ReadReference r = ParseReference(name + " 1:1", cycle, l);
            ASSERT_TRUE(r.ok) << name << ": " << r.message;
            EXPECT_EQ(r.range.first, V(b, 1, 1)) << name;
            EXPECT_NE(LessonOfVerse(cycle, r.range.first), nullptr) << name;
            if (IsSingleChapterBook(b)) continue;
            const int chapters = static_cast<int>(cycle.verses[static_cast<size_t>(b)].size());
            const ReadReference past =
                ParseReference(name + " " + std::to_string(chapters + 1), cycle, l);
            EXPECT_FALSE(past.ok) << name;
        }
    }
    ClearResources();
}
