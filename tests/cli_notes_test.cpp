// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli notes over the built texts: the notes in book order with their reference and verses
// in the text shown (the same notes in every text), their dates, Markdown and JSON, and a notes
// file it cannot read, which it leaves as it is.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "content/section_index.h"
#include "notes/notes.h"
#include "resources/edition.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "tests/cli_run.h"
#include "tools/cli/commands.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMonday = 1799077029;  // 2027-01-04T15:37:09Z

VersePlace V(int book, int chapter, int verse) {
    return {static_cast<uint8_t>(book), static_cast<uint16_t>(chapter),
            static_cast<uint16_t>(verse)};
}

class CliNotes : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        char pattern[] = "/tmp/dayleaf-cli-notes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        setenv("DAYLEAF_REGISTRY", (dir_ / "registry.reg").c_str(), 1);
        setenv("TZ", "UTC", 1);
        tzset();
        notes_ = (dir_ / "notes.json").string();
    }
    void TearDown() override {
        unsetenv("DAYLEAF_REGISTRY");
        ClearResources();
        InstallTexts({});
        ResetReaderState();
        fs::remove_all(dir_);
    }
    void Show(std::string_view id) {
        ClearResources();
        InstallTexts(BuiltTexts());
        const int index = FindText(id);
        ASSERT_GE(index, 0);
        const TextEntry& t = BuiltTexts()[static_cast<size_t>(index)];
        InstallEditionTables(EditionKind::Complete, t.common, t.leap);
        gReader.settings.text = index;
    }
    // A reader's run that saved two notes, the psalm first.
    void SaveTwoNotes() {
        LoadNotes(notes_);
        AddNote({V(27, 23, 1), V(27, 23, 1)}, "The shepherd", kMonday + 3600);
        AddNote({V(1, 1, 1), V(1, 1, 3)}, "Light\non the first day", kMonday);
        ASSERT_TRUE(SaveNotes());
        ResetReaderState();
    }

    fs::path dir_;
    std::string notes_;
};

TEST_F(CliNotes, EveryNoteInBookOrderWithItsVersesInEachText) {
    ASSERT_NO_FATAL_FAILURE(SaveTwoNotes());
    const struct {
        const char* text;
        const char* genesis;
        const char* firstVerse;
        const char* psalm;
    } kTexts[] = {
        {"web",
         "Genesis 1:1\xE2\x80\x93"
         "3 (WEB)",
         "  1 In the beginning, God created the heavens and the earth.\n", "Psalm 23:1 (WEB)"},
        {"kjv",
         "Genesis 1:1\xE2\x80\x93"
         "3 (KJV)",
         "  1 In the beginning God created the heaven and the earth.\n", "Psalm 23:1 (KJV)"},
        {"rv1909",
         "G\xC3\xA9nesis 1:1\xE2\x80\x93"
         "3 (RV1909)",
         "  1 EN el principio", "Salmo 23:1 (RV1909)"},
    };
    for (const auto& t : kTexts) {
        SCOPED_TRACE(t.text);
        ASSERT_NO_FATAL_FAILURE(Show(t.text));
        const CommandRun run = RunCommand(RunNotesCommand, {});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string& out = run.out;
        const size_t genesis = out.find(t.genesis), psalm = out.find(t.psalm);
        ASSERT_NE(genesis, std::string::npos) << out;
        ASSERT_NE(psalm, std::string::npos) << out;
        EXPECT_LT(genesis, psalm);
        EXPECT_NE(out.find(t.firstVerse), std::string::npos) << out;
        EXPECT_NE(out.find("\n  2 "), std::string::npos) << out;
        EXPECT_NE(out.find("\n  3 "), std::string::npos) << out;
        EXPECT_EQ(out.find("\n  4 "), std::string::npos) << out;
        EXPECT_NE(out.find("Note:\n  Light\n  on the first day\n"), std::string::npos) << out;
        EXPECT_NE(out.find("Created 2027-01-04 15:37, modified 2027-01-04 15:37"),
                  std::string::npos)
            << out;
    }
}

TEST_F(CliNotes, MarkdownAndJson) {
    ASSERT_NO_FATAL_FAILURE(SaveTwoNotes());
    ASSERT_NO_FATAL_FAILURE(Show("web"));
    const CommandRun markdown = RunCommand(RunNotesCommand, {"--markdown", "--"});
    ASSERT_EQ(markdown.status, 0);
    EXPECT_NE(markdown.out.find("## Genesis 1:1\xE2\x80\x93"
                                "3 (WEB)\n\n> 1 In the beginning"),
              std::string::npos)
        << markdown.out;
    EXPECT_NE(markdown.out.find("\n>\n> 2 "), std::string::npos) << markdown.out;

    const CommandRun json = RunCommand(RunNotesCommand, {"--json", "--"});
    ASSERT_EQ(json.status, 0);
    const auto doc = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << json.out;
    ASSERT_EQ(doc["notes"].size(), 2u);
    const auto& first = doc["notes"][0];
    EXPECT_EQ(first["reference"],
              "Genesis 1:1\xE2\x80\x93"
              "3");
    EXPECT_EQ(first["note"], "Light\non the first day");
    EXPECT_EQ(first["created"], "2027-01-04T15:37:09Z");
    ASSERT_EQ(first["verses"].size(), 3u);
    EXPECT_EQ(first["verses"][0]["text"],
              "In the beginning, God created the heavens and the earth.");
    EXPECT_EQ(first["verses"][2]["verse"], 3);
    EXPECT_EQ(doc["notes"][1]["book"], "Ps");
}

// The text of the verse `mark` (a note mark's offset) begins with, in the lesson `text`.
std::string TextAt(const LessonText& text, uint32_t offset, size_t n) {
    return std::string(reinterpret_cast<const char*>(text.data()) + offset, n);
}

TEST_F(CliNotes, NotesAndHighlightsShowOnTheirVersesInEveryTextAfterARestart) {
    LoadNotes(notes_);
    AddNote({V(1, 1, 3), V(1, 1, 5)}, "Light first", kMonday);
    const VersePlace coloured[] = {V(1, 1, 1), V(1, 1, 2)};
    SetHighlight(coloured, HighlightColour::Blue);
    ASSERT_TRUE(SaveNotes());
    ResetReaderState();
    LoadNotes(notes_);  // a new start
    const struct {
        const char* text;
        const char* verse1;
        const char* verse3;
    } kTexts[] = {{"web", "1 In the beginning", "3 God said"},
                  {"kjv", "1 In the beginning", "3 And God said"},
                  {"rv1909", "1 EN el principio", "3 Y dijo Dios"}};
    for (const auto& t : kTexts) {
        SCOPED_TRACE(t.text);
        ASSERT_NO_FATAL_FAILURE(Show(t.text));
        VerseSpan where;
        const LessonId lesson = LessonOfVerse(V(1, 1, 3), &where);
        ASSERT_NE(lesson, 0);
        LessonView view;
        view.text = LoadLesson(lesson);
        ASSERT_TRUE(view.text);
        EXPECT_EQ(TextAt(view.text, where.begin + 2, strlen(t.verse3)), t.verse3);
        ViewDecorations found;
        DecorateView(view, &found);
        ASSERT_EQ(found.noteMarks.size(), 3u);  // verses 3, 4 and 5
        EXPECT_EQ(TextAt(view.text, found.noteMarks[0], strlen(t.verse3)), t.verse3);
        ASSERT_EQ(found.highlights.size(), 2u);
        EXPECT_EQ(found.highlights[0].colour, static_cast<uint8_t>(HighlightColour::Blue));
        EXPECT_EQ(TextAt(view.text, found.highlights[0].from + 2, strlen(t.verse1)), t.verse1);

        // The table of contents lists the note by its reference in the text's language.
        const IndexParse listed = ParseIndex(AddNotesBranch(LessonText{}).span());
        ASSERT_EQ(listed.records.size(), 2u);
        EXPECT_EQ(listed.records[0].label, "Notes");
        EXPECT_EQ(listed.records[1].value, 0x4000 | kNoteNodeBit);
        EXPECT_NE(listed.records[1].label.find("1:3\x96"
                                               "5  Light first"),
                  std::string::npos)
            << listed.records[1].label;
    }
}

TEST_F(CliNotes, RefusalsAndAFileItCannotReadLeftAsItIs) {
    ASSERT_NO_FATAL_FAILURE(Show("web"));
    EXPECT_EQ(RunCommand(RunNotesCommand, {"--json", "--markdown", "--"}).status, 2);
    EXPECT_EQ(RunCommand(RunNotesCommand, {"--", "Genesis"}).status, 2);

    const CommandRun none = RunCommand(RunNotesCommand, {"--json", "--"});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("\"notes\": []"), std::string::npos) << none.out;

    { std::ofstream(notes_) << "{ not json"; }
    const CommandRun damaged = RunCommand(RunNotesCommand, {});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.err.find("cannot be read: it is not JSON"), std::string::npos) << damaged.err;
    std::stringstream kept;
    kept << std::ifstream(notes_).rdbuf();
    EXPECT_EQ(kept.str(), "{ not json");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

}  // namespace
