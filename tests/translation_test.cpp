// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The message catalogue: the .mo reader over good and broken bytes, the choice of language from
// the environment, the lookups and the arguments, and the Spanish catalogue the build makes.
#include "platform/translation.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "dialogs/calendar_logic.h"
#include "platform/file_io.h"

namespace {

// One catalogue entry. A plural entry holds its forms in one string with a NUL between them, so
// MakeMo has to take lengths from size() and not from a scan for the first NUL.
struct Pair {
    std::string id, text;
};

// A .mo file of the pairs, in either byte order, as msgfmt lays it out.
std::string MakeMo(const std::vector<Pair>& pairs, bool bigEndian) {
    std::string out;
    // Appends one 32-bit word, lowest byte first or highest first: 28 becomes 1C 00 00 00, or 00
    // 00 00 1C when bigEndian.
    const auto word = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
            out.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    const auto n = static_cast<uint32_t>(pairs.size());
    // The header is seven words, 28 bytes, and a table entry is two words, a length and an offset.
    // With the four entries of kPairs the table of ids starts at 28, that of texts at 60, and the
    // strings at 92.
    const uint32_t ids = 28, texts = ids + 8 * n;
    uint32_t at = texts + 8 * n;
    std::string strings;
    std::vector<uint32_t> idAt, textAt;
    for (const Pair& p : pairs) {
        // Offsets count from the start of the file and are taken before the string is appended.
        // The NUL after each string moves the next offset on but is not part of the length written
        // in the table.
        idAt.push_back(at + static_cast<uint32_t>(strings.size()));
        strings += p.id + '\0';
    }
    for (const Pair& p : pairs) {
        textAt.push_back(at + static_cast<uint32_t>(strings.size()));
        strings += p.text + '\0';
    }
    word(0x950412de);
    word(0);
    word(n);
    word(ids);
    word(texts);
    // The size and offset of the hash table, which a .mo file may leave out.
    word(0);
    word(0);
    for (uint32_t i = 0; i < n; ++i) {
        word(static_cast<uint32_t>(pairs[i].id.size()));
        word(idAt[i]);
    }
    for (uint32_t i = 0; i < n; ++i) {
        word(static_cast<uint32_t>(pairs[i].text.size()));
        word(textAt[i]);
    }
    return out + strings;
}

// The plural entry needs its lengths spelt out, since a string built from the bare literal would
// stop at the first NUL: 6 + 1 + 7 bytes make 14, and 7 + 1 + 8 make 16. The literals are split
// after \xAD because the following "a" would be read as another hex digit.
const std::vector<Pair> kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"},
    {"&Go", "&Ir"},
    {std::string("%1 day\0%1 days", 14), std::string("%1 d\xC3\xAD"
                                                     "a\0%1 d\xC3\xAD"
                                                     "as",
                                                     16)},
    {"Untranslated", ""},
};

TEST(Catalogue, ReadsEitherByteOrderKeepingTheFirstPluralForm) {
    for (const bool big : {false, true}) {
        MessageTable table;
        ASSERT_TRUE(ParseCatalogue(MakeMo(kPairs, big), &table)) << big;
        // Four entries go in and two come out: the header entry with its empty id and the entry
        // with an empty text are left out. The plural entry is filed under its first form alone.
        EXPECT_EQ(table.size(), 2u);
        EXPECT_EQ(table["&Go"], "&Ir");
        EXPECT_EQ(table["%1 day"],
                  "%1 d\xC3\xAD"
                  "a");
        EXPECT_EQ(table.count(""), 0u);
        EXPECT_EQ(table.count("Untranslated"), 0u);
    }
}

TEST(Catalogue, RefusesBytesThatAreNoCatalogueOrPointOutside) {
    // The damage below is done by byte position, which holds only for the little-endian layout.
    const std::string good = MakeMo(kPairs, false);
    std::string badMagic = good;
    badMagic[0] = 'x';
    std::string pastEnd = good;
    // The length there was 0 and becomes 127. The string starts at 92, so it would end at 219 in a
    // file of 188 bytes.
    pastEnd[28] = '\x7F';  // the first id's length runs past the end
    std::string countTooBig = good;
    // Byte 11 is the top byte of the count, which becomes 0x40000004. Eight times that is 32 when
    // cut to 32 bits, so a reader that multiplies in 32 bits would take the tables to fit.
    countTooBig[11] = '\x40';
    std::string revision = good;
    revision[7] = 1;  // major revision 1
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cut at 19 falls inside the 28-byte header; the cut at 40 leaves the header whole but
    // ends inside the table of ids, which runs from 28 to 60.
    const Case cases[] = {{"empty", ""},
                          {"cut header", good.substr(0, 19)},
                          {"bad magic", badMagic},
                          {"string past the end", pastEnd},
                          {"tables past the end", good.substr(0, 40)},
                          {"count beyond the bytes", countTooBig},
                          {"unknown revision", revision}};
    for (const Case& c : cases) {
        // The table starts with an entry so that the check for emptiness shows a refusal clears
        // what was there.
        MessageTable table{{"kept", "no"}};
        EXPECT_FALSE(ParseCatalogue(c.bytes, &table)) << c.what;
        EXPECT_TRUE(table.empty()) << c.what;
    }
}

TEST(Catalogue, ChoosesTheLanguagesAsGettextDoes) {
    using V = std::vector<std::string>;
    struct Case {
        // A nullptr stands for a variable that is not set; an empty string has to give the same
        // result.
        const char *language, *lcAll, *lcMessages, *lang;
        V wanted;
    };
    // LC_ALL outranks LC_MESSAGES, which outranks LANG, and LANGUAGE goes ahead of the locale
    // these give. Codeset and modifier are dropped, a regional name is followed by its bare
    // language, and no name comes twice. English ends the list because the texts are already
    // English, so "en:es" wants nothing.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", {"es_ES", "es"}},
        {nullptr, nullptr, nullptr, "es_MX.UTF-8@euro", {"es_MX", "es"}},
        {nullptr, nullptr, "es_AR.UTF-8", "en_US.UTF-8", {"es_AR", "es"}},
        {nullptr, "en_GB.UTF-8", "es_ES.UTF-8", "es_ES.UTF-8", {}},
        {"fr:es", nullptr, nullptr, "de_DE.UTF-8", {"fr", "es", "de_DE", "de"}},
        {"en:es", nullptr, nullptr, "es_ES.UTF-8", {}},
        // The C locale stays untranslated whatever LANGUAGE says.
        {"es", nullptr, nullptr, "C", {}},
        {"es", "C.UTF-8", nullptr, "es_ES.UTF-8", {}},
        {"es", "POSIX", nullptr, nullptr, {}},
        {"es", nullptr, nullptr, nullptr, {}},
        {"", "", "", "es", {"es"}},
        {"::es_ES", nullptr, nullptr, "es_ES", {"es_ES", "es"}},
    };
    for (const Case& c : cases) {
        // Streaming a null char pointer is undefined, hence the dash.
        EXPECT_EQ(WantedLanguages(c.language, c.lcAll, c.lcMessages, c.lang), c.wanted)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lang ? c.lang : "-");
    }
}

TEST(Catalogue, LooksUpAndFillsInTheArgumentsInTheTranslationsOrder) {
    MessageTable table;
    ASSERT_TRUE(ParseCatalogue(MakeMo({{"&Go", "&Ir"},
                                       {"%1 of %2", "%2: %1"},
                                       {"Tevet", "Tebeth"},
                                       {"Nightfall (8.5\xC2\xB0)", "Anochecer (8,5\xC2\xB0)"}},
                                      false),
                               &table));
    UseMessages(table, "es");
    EXPECT_EQ(MessageLanguage(), "es");
    EXPECT_EQ(Tr(u"&Go"), u"&Ir");
    // The catalogue holds UTF-8 and the lookup is UTF-16, so the degree sign shows that both id
    // and text are converted.
    EXPECT_EQ(Tr(u"Nightfall (8.5\u00B0)"), u"Anochecer (8,5\u00B0)");
    EXPECT_EQ(Tr(u"Not in it"), u"Not in it");
    EXPECT_STREQ(TrC("Tevet"), "Tebeth");
    EXPECT_STREQ(TrC("Kislev"), "Kislev");
    EXPECT_EQ(Tr8("%1 of %2"), "%2: %1");
    // Arguments go by number and not by place: %2 comes first in the translation and still takes
    // the second one, "7".
    EXPECT_EQ(Fill(Tr(u"%1 of %2"), {u"3", u"7"}), u"7: 3");
    // "%%" gives one percent sign, a number without an argument stays as written, and an argument
    // that is not named is ignored.
    EXPECT_EQ(Fill8("100%% %1, %3 %9", {"a", "b"}), "100% a, %3 %9");
    EXPECT_EQ(Fill(u"%", {u"x"}), u"%");
    {
        // Output for programs asks for the English texts for a while.
        EnglishTextsScope english;
        EXPECT_EQ(Tr(u"&Go"), u"&Go");
        EXPECT_STREQ(TrC("Tevet"), "Tevet");
        EXPECT_STREQ(TrBytes("Tevet"), "Tevet");
        EXPECT_EQ(MessageLanguage(), "");
        { EnglishTextsScope again; }
        // The inner scope has ended, but the outer one still holds, so the end of a nested scope
        // must not bring the translation back.
        EXPECT_EQ(Tr8("%1 of %2"), "%1 of %2");
    }
    EXPECT_EQ(MessageLanguage(), "es");
    EXPECT_STREQ(TrC("Tevet"), "Tebeth");
    // An empty table means no translation, whatever language is named with it.
    UseMessages({}, "es");
    EXPECT_EQ(MessageLanguage(), "");
    EXPECT_EQ(Tr(u"&Go"), u"&Go");
}

// What the calendar draws from byte strings takes the translation as lesson bytes.
TEST(Catalogue, TheCalendarDrawsTheMonthsAsLessonBytes) {
    UseMessages({{"Nissan", "Nis\xC3\xA1n"}, {"Adar I", "Adar I"}, {"Jan", "ene"}}, "es");
    CalendarState state;
    OpenCalendar(&state, GregorianToFixed(12, 18, 2026));
    // The accented letter is the single byte E1 here, where the catalogue has the two UTF-8 bytes
    // C3 A1.
    EXPECT_STREQ(state.cells[1].name, "Nis\xE1n");
    EXPECT_STREQ(state.cells[2].name, "Iyyar");  // untranslated: the English bytes
    char label[8];
    const FixedDay first = GregorianToFixed(1, 1, 2027);
    const HebrewDate hebrew = FixedToHebrew(first);
    SetShownDay(&state, first, false);
    // The first day of a civil month is labelled with the month's name. The day passed is the
    // Hebrew one, 22 for 1 January 2027, and the string is built from the returned length.
    const int32_t n = CivilDayLabel(state, hebrew.day, label);
    EXPECT_EQ(std::string(label, static_cast<size_t>(n)), "1 ene");
    UseMessages({}, "");
    OpenCalendar(&state, GregorianToFixed(12, 18, 2026));
    EXPECT_STREQ(state.cells[1].name, "Nissan");
}

// The catalogue the build compiles: found as the programs find it, and each translation keeps
// its text's arguments and gives a menu item at most one mnemonic.
TEST(Catalogue, TheSpanishCatalogueKeepsEveryArgumentAndMnemonic) {
    setenv("LANG", "es_ES.UTF-8", 1);
    // These three outrank LANG and could come from the environment the tests are run in.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    // The first directory does not exist, so the search has to go on to the next. The locale es_ES
    // is served by the catalogue for es.
    ASSERT_EQ(StartTranslation({"/nonexistent", DAYLEAF_BUILD_LOCALE_DIR}), "es")
        << "no catalogue under " << DAYLEAF_BUILD_LOCALE_DIR;
    EXPECT_EQ(Tr(u"&Go"), u"&Ir");
    std::string bytes, error;
    ASSERT_EQ(ReadWholeFile(std::string(DAYLEAF_BUILD_LOCALE_DIR) + "/es/LC_MESSAGES/dayleaf.mo",
                            1 << 24, &bytes, &error),
              FileReadResult::Ok);
    // Lookups answer for one text at a time, so the file is parsed again here to walk all its
    // entries.
    MessageTable table;
    ASSERT_TRUE(ParseCatalogue(bytes, &table));
    // Keeps the loop below from passing on a nearly empty table.
    EXPECT_GT(table.size(), 100u);
    // Matches the numbered arguments of Fill and printf conversions such as %d, %02d or %zu.
    const std::regex argument("%[1-9]|%[-+#0-9.]*(l|ll|z)?[sdiu]");
    const auto arguments = [&](const std::string& s) {
        // A multiset lets a translation reorder its arguments but not drop or repeat one: "%1 of
        // %2" and "%2: %1" compare equal.
        std::multiset<std::string> found;
        for (auto it = std::sregex_iterator(s.begin(), s.end(), argument);
             it != std::sregex_iterator(); ++it) {
            found.insert(it->str());
        }
        return found;
    };
    const auto mnemonics = [](const std::string& s) {
        int n = 0;
        // Writing the bound as i + 1 keeps an empty string from wrapping size() - 1 round. In "a
        // && b" neither sign counts: the first is followed by another, the second by a space.
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == '&' && s[i + 1] != '&' && s[i + 1] != ' ') ++n;
        }
        return n;
    };
    for (const auto& [id, text] : table) {
        EXPECT_EQ(arguments(id), arguments(text)) << id << " -> " << text;
        // The counts must be equal, so a mnemonic lost in translation fails as well as one too
        // many.
        EXPECT_EQ(mnemonics(id), mnemonics(text)) << id << " -> " << text;
    }
    setenv("LANG", "C", 1);
    // Starting again under the C locale has to drop the Spanish messages already in use.
    EXPECT_EQ(StartTranslation({DAYLEAF_BUILD_LOCALE_DIR}), "");
    EXPECT_EQ(Tr(u"&Go"), u"&Go");
    unsetenv("LANG");
}

}  // namespace
