// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The three built texts: every day's lesson covers the same verses in each, each reads as its
// module does, and the reader switches between them keeping the day and the verse, with search,
// copy, the index and About following the text shown; the stored choice and its fallback.
#include "resources/texts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "cli_run.h"
#include "clipboard/clipboard_copy.h"
#include "content/lesson_store.h"
#include "content/section_index.h"
#include "dialogs/about_logic.h"
#include "dialogs/search_logic.h"
#include "platform/clock.h"
#include "platform/headless/memory_clipboard.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "platform/headless/recording_window_host.h"
#include "platform/translation.h"
#include "resources/edition.h"
#include "resources/ui_bitmaps.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_text.h"
#include "textview/navigation.h"
#include "textview/search.h"
#include "textview/text_window.h"
#include "tools/cli/commands.h"
#include "window_fixture.h"

namespace {

constexpr std::string_view kUserKey = SettingsKey;
constexpr int kWeb = 0, kKjv = 1, kRv = 2;

// The complete edition with every built text known and the text `index` shown.
void ShowBuiltText(int index) {
    ClearResources();
    InstallTexts(BuiltTexts());
    const TextEntry& t = BuiltTexts()[static_cast<size_t>(index)];
    InstallEditionTables(EditionKind::Complete, t.common, t.leap);
}

// A lesson's verses as "chapter:verse" labels: the number its heading ends with (0 for a book of
// one chapter) and each verse paragraph's number, in order.
std::vector<std::string> VerseLabels(LessonId id) {
    const LessonText text = LoadLesson(id);
    std::vector<std::string> labels;
    if (!text) return labels;
    const std::span<const uint8_t> bytes = text.span();
    ParagraphWalk walk(bytes);
    Paragraph p{};
    std::string chapter = "?";
    while (walk.Next(&p)) {
        const std::string_view s(reinterpret_cast<const char*>(bytes.data() + p.textOffset),
                                 p.textLength);
        if (p.style == 0xCC) {
            size_t d = s.size();
            while (d > 0 && s[d - 1] >= '0' && s[d - 1] <= '9') --d;
            chapter = d < s.size() && d > 0 && s[d - 1] == ' ' ? std::string(s.substr(d)) : "0";
        } else if (p.measure == 192) {
            labels.push_back(chapter + ":" + std::string(s.substr(0, s.find(' '))));
        }
    }
    return labels;
}

// The first verse paragraph of a lesson, without its number.
std::string FirstVerse(LessonId id) {
    const LessonText text = LoadLesson(id);
    if (!text) return {};
    ParagraphWalk walk(text.span());
    Paragraph p{};
    while (walk.Next(&p)) {
        if (p.measure != 192) continue;
        const std::string s(reinterpret_cast<const char*>(text.data() + p.textOffset),
                            p.textLength);
        return s.substr(s.find(' ') + 1);
    }
    return {};
}

class Texts : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderRecords();
        window.size = {480, 640};
    }
    void TearDown() override {
        DestroyView(gReader.view);
        ClearResources();
        ResetReaderState();
        SetFixedLocalDate(std::nullopt);
    }
    RecordingWindowHost window;
    ScopedService<RecordingMessageBoxes> boxes;
};

}  // namespace

TEST_F(Texts, EveryDayOfACommonAndALeapCycleCoversTheSameVersesInEachText) {
    ASSERT_EQ(BuiltTexts().size(), 3u);
    // 19 Kislev 5786 opens a common cycle, 19 Kislev 5787 a leap one; every day of both.
    const FixedDay from = HebrewToFixed(9, 19, 5786), to = HebrewToFixed(9, 19, 5788);
    std::set<LessonId> ids;
    for (FixedDay d = from; d < to; ++d) {
        SetCurrentDay(d, 1);
        ids.insert(gReader.day.lessonId);
    }
    // Neither year has a short Cheshvan or Kislev: their day-31 lessons too.
    for (LessonId id : {0x081F, 0x091F}) {
        ids.insert(static_cast<LessonId>(id));
        ids.insert(static_cast<LessonId>(id | kLeapCycleBit));
    }
    bool common = false, leap = false;
    for (LessonId id : ids) ((id & kLeapCycleBit) ? leap : common) = true;
    ASSERT_TRUE(common && leap);
    size_t verses = 0;
    for (LessonId id : ids) {
        ShowBuiltText(kWeb);
        const std::vector<std::string> web = VerseLabels(id);
        ASSERT_FALSE(web.empty()) << std::hex << id;
        verses += web.size();
        for (int text : {kKjv, kRv}) {
            ShowBuiltText(text);
            EXPECT_EQ(VerseLabels(id), web) << BuiltTexts()[text].id << " " << std::hex << id;
        }
    }
    // Each cycle reads the whole text once; the day-31 lessons read two days again.
    EXPECT_GT(verses, 2u * 23145u);
}

TEST_F(Texts, GenesisOneOneOnNineteenKislevReadsAsEachModuleHasIt) {
    const struct {
        int text;
        const char* verse;
        const char* range;  // the lesson's range line begins so
    } cases[] = {
        {kWeb, "In the beginning, God created the heavens and the earth.", "Genesis 1:1\x96"},
        {kKjv, "In the beginning God created the heaven and the earth.", "Genesis 1:1\x96"},
        {kRv, "EN el principio cri\xF3 Dios los cielos y la tierra.", "G\xE9nesis 1:1\x96"},
    };
    for (const auto& c : cases) {
        ShowBuiltText(c.text);
        for (LessonId id : {LessonId{0x0913}, LessonId{0x1913}}) {
            EXPECT_EQ(FirstVerse(id), c.verse) << BuiltTexts()[c.text].id;
            const LessonText text = LoadLesson(id);
            ASSERT_TRUE(text);
            EXPECT_TRUE(
                std::string(reinterpret_cast<const char*>(text.data() + 2)).starts_with(c.range));
        }
    }
    // Without the module's Strong's numbers and markup, with its divine names in capitals.
    ShowBuiltText(kKjv);
    const std::string lesson = [] {
        const LessonText t = LoadLesson(0x0913);
        return std::string(reinterpret_cast<const char*>(t.data()), t.size);
    }();
    EXPECT_EQ(lesson.find("strong"), std::string::npos);
    EXPECT_EQ(lesson.find('<'), std::string::npos);
    EXPECT_EQ(lesson.find("\\nd"), std::string::npos);
    EXPECT_NE(lesson.find("the LORD God made the earth and the heavens"), std::string::npos);
}

TEST_F(Texts, ASwitchKeepsTheDayAndTheVerseAndTheRestFollowsTheText) {
    ShowBuiltText(kWeb);
    const FixedDay day = HebrewToFixed(9, 19, 5786);
    ShowDay(window, day);
    ASSERT_NE(gReader.view, nullptr);
    // Somewhere in Genesis 2.
    LessonView& view = *gReader.view;
    const uint32_t into = OffsetOfPlace(view.text.span(), ReadingPlace{1, 7});
    ASSERT_GT(into, 0u);
    view.topRow = RowOfOffset(view, static_cast<uint16_t>(into));
    const ReadingPlace before = PlaceOfOffset(view.text.span(), TopAnchor(view));
    EXPECT_EQ(before.heading, 1);
    EXPECT_EQ(before.verse, 7);

    ScopedService<MemoryClipboard> clipboard;
    const struct {
        int text;
        const char16_t* index;      // the index's first book
        const char16_t* copyStart;  // the copied lesson's first line
        const char16_t* about;
    } cases[] = {
        {kRv, u"G\u00E9nesis", u"G\u00E9nesis 1:1", u"Reina-Valera 1909"},
        {kKjv, u"Genesis", u"Genesis 1:1", u"King James Version"},
        {kWeb, u"Genesis", u"Genesis 1:1", u"World English Bible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BuiltTexts()[c.text].id));
        ASSERT_EQ(SwitchText(window, c.text), TextSwitch::Shown);
        EXPECT_EQ(gReader.settings.text, c.text);
        EXPECT_EQ(gReader.day.fixedDay, day);
        EXPECT_EQ(gReader.day.lessonId, 0x0913);
        const ReadingPlace after =
            PlaceOfOffset(gReader.view->text.span(), TopAnchor(*gReader.view));
        EXPECT_EQ(after.heading, before.heading);
        EXPECT_EQ(after.verse, before.verse);

        CopyLessonToClipboard(gReader.view.get(), CopyMode::Replace);
        ASSERT_TRUE(clipboard.service.text);
        EXPECT_TRUE(clipboard.service.text->starts_with(c.copyStart)) << "copy";
        EXPECT_NE(AboutTextLine().find(c.about), std::u16string::npos) << "About";

        const LessonText index = LoadLesson(IndexLessonId);
        ASSERT_TRUE(index);
        const IndexParse records = ParseIndex(index.span());
        ASSERT_GT(records.records.size(), 2u);
        std::u16string book;
        for (char ch : records.records[1].label) book.push_back(static_cast<unsigned char>(ch));
        EXPECT_EQ(book, c.index) << "index";
    }
    EXPECT_EQ(SwitchText(window, 3), TextSwitch::NoSuchText);
    EXPECT_EQ(gReader.settings.text, kWeb);
}

TEST_F(Texts, SearchFindsTheWordsOfTheTextShown) {
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    const struct {
        int text;
        const char16_t* typed;
        bool found;
    } cases[] = {
        {kRv, u"cri\u00F3 Dios los cielos", true},  // typed as the keyboard gives it
        {kRv, u"CRI\u00F3 dios LOS cielos", true},  // ASCII letters fold, the accented one agrees
        {kRv, u"crio Dios los cielos", false},      // no accent, no match
        {kRv, u"heavens and the earth", false},        {kKjv, u"God created the heaven and", true},
        {kKjv, u"God created the heavens and", false}, {kWeb, u"God created the heavens and", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(BuiltTexts()[c.text].id));
        ShowBuiltText(c.text);
        gReader.settings.text = c.text;
        DestroyView(gReader.view);
        ShowDay(window, GregorianToFixed(12, 18, 2026));
        ASSERT_TRUE(StoreSearchText(c.typed, gReader.settings.searchString).ok);
        gReader.settings.flags &= ~FlagMatchCase;
        const size_t boxesBefore = boxes.service.shown.size();
        EXPECT_EQ(SearchNext(&window), c.found);
        if (!c.found) {
            EXPECT_EQ(boxes.service.shown.size(), boxesBefore + 1) << "Not Found!";
        }
    }
}

TEST_F(Texts, TheStoredChoiceAndAnUnknownIdThatFallsBackToTheFirstText) {
    InstallTexts(BuiltTexts());
    AddUiResources();
    const struct {
        const char16_t* stored;  // null: nothing stored
        int shown;
        bool unknown;
        const char* language = "";  // of the interface
    } cases[] = {
        {nullptr, kWeb, false},
        {u"kjv", kKjv, false},
        {u"rv1909", kRv, false},
        {u"KJV", kWeb, true},  // ids are exact
        {u"vulgate", kWeb, true},
        // With nothing stored, a Spanish interface starts on the Spanish text.
        {nullptr, kRv, false, "es"},
        {nullptr, kRv, false, "es_AR"},
        {nullptr, kWeb, false, "fr"},
        {u"kjv", kKjv, false, "es"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::string(c.language) + " " +
            (c.stored
                 ? std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored))
                 : "none"));
        ResetReaderState();
        InstallTexts(BuiltTexts());
        ScopedService<MemoryRegistry> registry;
        if (c.stored) registry.service.SetString(kUserKey, "Text", c.stored);
        UseMessages(*c.language ? MessageTable{{"&Go", "&Ir"}} : MessageTable{}, c.language);
        LoadSettings();
        UseMessages({}, "");
        EXPECT_EQ(gReader.settings.text, c.shown);
        EXPECT_EQ(!UnknownStoredText().empty(), c.unknown);
        SaveSettings();
        const MemoryRegistryValue* v = registry.service.FindValue(kUserKey, "Text");
        // What was stored stays, an id no built text has too; nothing is written unasked.
        EXPECT_EQ(v != nullptr, c.stored != nullptr);

        // A choice of the run is written.
        ResetReaderState();
        InstallTexts(BuiltTexts());
        LoadSettings();
        gReader.settings.text = kRv;
        SaveSettings();
        v = registry.service.FindValue(kUserKey, "Text");
        ASSERT_NE(v, nullptr);
        ResetReaderState();
        InstallTexts(BuiltTexts());
        LoadSettings();
        EXPECT_EQ(gReader.settings.text, kRv);
        EXPECT_TRUE(UnknownStoredText().empty());
    }
}

TEST_F(Texts, CliListsTheTextsAndReadsTheOneAsked) {
    ShowBuiltText(kWeb);
    const CommandRun list = RunCommand(RunTextsCommand, {});
    EXPECT_EQ(list.status, 0);
    for (const char* expected :
         {"web ", "World English Bible", "kjv ", "King James Version", "rv1909 ",
          "Reina-Valera 1909", "Public domain", "sword-text-sparv"}) {
        EXPECT_NE(list.out.find(expected), std::string::npos) << expected;
    }
    EXPECT_TRUE(SelectCliText("rv1909"));
    const CommandRun lesson = RunCommand(RunLessonCommand, {"2025-12-09"});
    EXPECT_EQ(lesson.status, 0) << lesson.err;
    EXPECT_NE(lesson.out.find("EN el principio cri\xC3\xB3 Dios"), std::string::npos);
    EXPECT_FALSE(SelectCliText("vulgate"));
}
