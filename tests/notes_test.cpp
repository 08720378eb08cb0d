// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The notes file: notes and highlights through a save and a new start, the merge that keeps what
// another process saved meanwhile, damaged and newer files kept aside or left alone, and the
// reading of entries that are not understood.
#include "notes/notes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/file_io.h"
#include "state/reader_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int64_t kMonday = 1799077029;  // 2027-01-04T15:37:09Z

// Books count from one: V(1, 1, 1) is Genesis 1:1 and V(27, 23, 1) is Psalm 23:1. The casts narrow
// without a check, so the arguments must fit the fields.
VersePlace V(int book, int chapter, int verse) {
    return {static_cast<uint8_t>(book), static_cast<uint16_t>(chapter),
            static_cast<uint16_t>(verse)};
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class NotesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetReaderState();
        // mkdtemp writes the name it made into this array, which therefore cannot be a literal.
        char pattern[] = "/tmp/dayleaf-notes-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "notes.json").string();
    }
    void TearDown() override {
        ResetReaderState();
        fs::remove_all(dir_);
    }
    // A new start: what the file holds now, with nothing of this run's.
    void Restart() { LoadNotes(path_); }
    // Another process saves `change` into the file while this run goes on.
    void OtherProcessSaves(void (*change)()) {
        // There is one global store, so this run's is set apart while gNotes plays the other
        // process: load, change, save. Moving it back leaves this run with its pending changes and
        // unaware of the new file contents, as with a real second process. `change` is a plain
        // function pointer, so a lambda passed here cannot capture.
        NoteStore mine = std::move(gNotes);
        LoadNotes(path_);
        change();
        ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
        gNotes = std::move(mine);
    }
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            // The rest of the name is not fixed here, so the prefix alone is matched. Directory
            // order is unspecified; callers that index the result first check that it holds one
            // file.
            if (entry.path().filename().string().starts_with("notes.json.broken-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(NotesFileTest, NotesAndHighlightsComeBackAfterASaveAndARestartInBookOrder) {
    LoadNotes(path_);
    EXPECT_EQ(gNotes.state, NotesFileState::Missing);
    const std::string psalm =
        AddNote({V(27, 23, 1), V(27, 23, 3)}, "The Lord\nmy shepherd", kMonday);
    const std::string genesis =
        AddNote({V(1, 1, 31), V(1, 2, 3)}, "Across a chapter: \xC3\xA9t\xC3\xA9", kMonday + 60);
    const VersePlace highlighted[] = {V(1, 1, 1), V(1, 1, 2), V(1, 1, 3), V(27, 23, 4)};
    SetHighlight(std::span(highlighted).first(3), HighlightColour::Yellow);
    SetHighlight(std::span(highlighted).last(1), HighlightColour::Pink);
    ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
    EXPECT_FALSE(NotesPending());

    ResetReaderState();
    Restart();
    ASSERT_EQ(gNotes.state, NotesFileState::Loaded);
    ASSERT_EQ(gNotes.notes.size(), 2u);
    EXPECT_EQ(gNotes.notes[0].id, genesis);  // Genesis before Psalms, whatever the order added
    EXPECT_EQ(gNotes.notes[0].range, (NoteRange{V(1, 1, 31), V(1, 2, 3)}));
    EXPECT_EQ(gNotes.notes[0].text, "Across a chapter: \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(gNotes.notes[0].created, kMonday + 60);
    EXPECT_EQ(gNotes.notes[1].id, psalm);
    EXPECT_EQ(gNotes.notes[1].text, "The Lord\nmy shepherd");
    // A range holds the places from its first to its last, both included, across the chapter
    // break: 1:31 to 2:3 covers 2:1 and not 2:4.
    EXPECT_EQ(NotesAt(V(1, 2, 1)).size(), 1u);
    EXPECT_TRUE(NotesAt(V(1, 2, 4)).empty());
    EXPECT_EQ(HighlightAt(V(1, 1, 2)), HighlightColour::Yellow);
    EXPECT_EQ(HighlightAt(V(27, 23, 4)), HighlightColour::Pink);
    EXPECT_EQ(HighlightAt(V(1, 1, 4)), HighlightColour::None);
    // The three yellow verses are one entry.
    EXPECT_NE(ReadText(path_).find("\"first\": 1,\n      \"last\": 3"), std::string::npos)
        << ReadText(path_);

    // An edit, a removal and a clearing, through another save and start.
    EXPECT_TRUE(EditNote(psalm, "Edited", kMonday + 120));
    EXPECT_TRUE(RemoveNote(genesis));
    // Clears verse 2 alone, out of the middle of the stored run 1 to 3, which has to come back as
    // verses 1 and 3.
    SetHighlight(std::span(highlighted).subspan(1, 1), HighlightColour::None);
    ASSERT_TRUE(SaveNotes());
    Restart();
    ASSERT_EQ(gNotes.notes.size(), 1u);
    EXPECT_EQ(gNotes.notes[0].text, "Edited");
    EXPECT_EQ(gNotes.notes[0].created, kMonday);
    EXPECT_EQ(gNotes.notes[0].modified, kMonday + 120);
    EXPECT_EQ(HighlightAt(V(1, 1, 1)), HighlightColour::Yellow);
    EXPECT_EQ(HighlightAt(V(1, 1, 2)), HighlightColour::None);
    EXPECT_EQ(HighlightAt(V(1, 1, 3)), HighlightColour::Yellow);
}

TEST_F(NotesFileTest, ASaveWritesOnlyThisRunsChangesOverWhatAnotherProcessSaved) {
    LoadNotes(path_);
    const std::string kept = AddNote({V(2, 20, 1), V(2, 20, 17)}, "Ten words", kMonday);
    const std::string edited = AddNote({V(5, 6, 4), V(5, 6, 4)}, "Shema", kMonday);
    ASSERT_TRUE(SaveNotes());

    // This run: a note of its own and a highlight; none of the rest is touched.
    Restart();
    // After the restart the two notes in the file count as loaded, not as changes; this note and
    // the highlight below are all this run has to write.
    const std::string mine = AddNote({V(1, 12, 10), V(1, 12, 10)}, "Famine", kMonday + 5);
    const VersePlace verse[] = {V(1, 12, 10)};
    SetHighlight(verse, HighlightColour::Green);

    // Meanwhile another process adds a note, edits one, removes one and highlights a verse.
    static std::string theirs, keptId, editedId;
    keptId = kept;
    editedId = edited;
    OtherProcessSaves([] {
        theirs = AddNote({V(12, 53, 1), V(12, 53, 12)}, "Servant", kMonday + 9);
        EditNote(editedId, "Shema, edited elsewhere", kMonday + 9);
        RemoveNote(keptId);
        const VersePlace other[] = {V(27, 1, 1)};
        SetHighlight(other, HighlightColour::Blue);
    });

    // The save takes in the file as it is now and lays this run's changes over it. Writing the
    // store as it stood in memory would lose the other process's note and highlight, bring back
    // the removed note and undo its edit of the other.
    ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
    // The save shows at once what the other process saved.
    EXPECT_NE(FindNote(theirs), nullptr);
    Restart();
    ASSERT_NE(FindNote(mine), nullptr);
    ASSERT_NE(FindNote(theirs), nullptr);
    EXPECT_EQ(FindNote(kept), nullptr);
    ASSERT_NE(FindNote(edited), nullptr);
    EXPECT_EQ(FindNote(edited)->text, "Shema, edited elsewhere");
    EXPECT_EQ(HighlightAt(V(1, 12, 10)), HighlightColour::Green);
    EXPECT_EQ(HighlightAt(V(27, 1, 1)), HighlightColour::Blue);

    // A run that changed nothing writes nothing.
    const auto before = fs::last_write_time(path_);
    WriteText(dir_ / "marker", "");
    Restart();
    ASSERT_TRUE(SaveNotes());
    EXPECT_EQ(fs::last_write_time(path_), before);
}

TEST_F(NotesFileTest, ADamagedFileIsKeptAsideAndTheRunStartsWithoutNotes) {
    // Each of these is refused as a whole, not entry by entry: broken syntax, the wrong shape, no
    // mark of the format or version, nesting too deep, or bad UTF-8. An empty file counts as
    // damaged, unlike an absent one, which is Missing.
    const struct {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"not JSON", "{\"format\": \"dayleaf-notes\", \"version\": 1, \"notes\": ["},
        {"not an object", "[1, 2, 3]"},
        {"another program's JSON", "{\"version\": 1, \"notes\": []}"},
        {"no version", "{\"format\": \"dayleaf-notes\", \"notes\": []}"},
        {"notes not a list", "{\"format\": \"dayleaf-notes\", \"version\": 1, \"notes\": {}}"},
        {"nested past any file of ours", "{\"format\": \"dayleaf-notes\", \"version\": 1, \"x\": " +
                                             std::string(5000, '[') + std::string(5000, ']') + "}"},
        {"bytes that are not UTF-8",
         "{\"format\": \"dayleaf-notes\", \"version\": 1, \"n\": \"\xFF\"}"},
        {"empty", ""},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (const fs::path& old : Aside()) fs::remove(old);
        WriteText(path_, c.bytes);
        LoadNotes(path_);
        EXPECT_EQ(gNotes.state, NotesFileState::MovedAside);
        EXPECT_FALSE(gNotes.problem.empty());
        EXPECT_TRUE(gNotes.notes.empty());
        const auto aside = Aside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(gNotes.movedTo, aside[0].string());
        EXPECT_EQ(ReadText(aside[0]), c.bytes);
        EXPECT_FALSE(fs::exists(path_));
        // The run's notes go into a new file; the damaged one stays where it was put.
        AddNote({V(1, 1, 1), V(1, 1, 1)}, "After", kMonday);
        ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
        EXPECT_EQ(ReadText(aside[0]), c.bytes);
        Restart();
        EXPECT_EQ(gNotes.state, NotesFileState::Loaded);
        EXPECT_EQ(gNotes.notes.size(), 1u);
    }
}

TEST_F(NotesFileTest, AReadOnlyLoadLeavesADamagedFileWhereItIsAndSavesNothing) {
    WriteText(path_, "garbage");
    LoadNotes(path_, NotesFileMode::ReadOnly);
    EXPECT_EQ(gNotes.state, NotesFileState::Blocked);
    EXPECT_EQ(ReadText(path_), "garbage");
    AddNote({V(1, 1, 1), V(1, 1, 1)}, "Not written", kMonday);
    // Success is reported though nothing is written: a read-only run has no save to fail. A later
    // version's file is also Blocked, yet there SaveNotes returns false.
    EXPECT_TRUE(SaveNotes());
    EXPECT_EQ(ReadText(path_), "garbage");
    EXPECT_TRUE(Aside().empty());
}

TEST_F(NotesFileTest, AFileDamagedDuringTheRunIsKeptAsideAndTheRunsNotesWrittenAnew) {
    LoadNotes(path_);
    AddNote({V(1, 1, 1), V(1, 1, 2)}, "Read at the start", kMonday);
    ASSERT_TRUE(SaveNotes());
    Restart();
    AddNote({V(1, 1, 3), V(1, 1, 3)}, "This run", kMonday);
    // Damaged after the load and before the save, so it is the save that meets it. With nothing
    // left to merge into, it moves the file aside and writes the whole store, the note read at the
    // start as well as the new one, hence two notes.
    WriteText(path_, "garbage");
    ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
    ASSERT_EQ(Aside().size(), 1u);
    EXPECT_EQ(ReadText(Aside()[0]), "garbage");
    Restart();
    EXPECT_EQ(gNotes.notes.size(), 2u);
}

TEST_F(NotesFileTest, ALaterVersionsFileIsReadByNoneAndNeverWritten) {
    const std::string newer =
        "{\"format\": \"dayleaf-notes\", \"version\": 2, \"notes\": [], \"more\": true}\n";
    WriteText(path_, newer);
    LoadNotes(path_);
    EXPECT_EQ(gNotes.state, NotesFileState::Blocked);
    EXPECT_NE(gNotes.problem.find("later version"), std::string::npos);
    AddNote({V(1, 1, 1), V(1, 1, 1)}, "Kept in memory", kMonday);
    // False, and the change stays pending, so the note is not taken for saved. The file is not
    // damaged either, so it is not moved aside.
    EXPECT_FALSE(SaveNotes());
    EXPECT_TRUE(NotesPending());
    EXPECT_EQ(ReadText(path_), newer);
    EXPECT_TRUE(Aside().empty());
}

TEST_F(NotesFileTest, EntriesNotUnderstoodAreSkippedAndKeptThroughASave) {
    // One note and one highlight are good; the rest each break a rule: unknown book, end before
    // start, verse 0, a number too large, negative or fractional, text that is not a string, an id
    // with a space and a mark, and items that are not objects. Among the highlights, one runs past
    // Psalm 119:176 and one names an unknown colour.
    const std::string text = R"({
  "format": "dayleaf-notes", "version": 1, "sync": {"machine": "laptop"},
  "notes": [
    {"id": "good", "book": "Ruth", "from": [1, 16], "to": [1, 17], "text": "Whither",
     "created": "2027-01-04T15:37:09Z", "modified": "not a date", "tag": "kept"},
    {"id": "nobook", "book": "Tob", "from": [1, 1], "to": [1, 1], "text": "x"},
    {"id": "backwards", "book": "Gen", "from": [2, 1], "to": [1, 1], "text": "x"},
    {"id": "verse0", "book": "Gen", "from": [1, 0], "to": [1, 1], "text": "x"},
    {"id": "huge", "book": "Gen", "from": [1, 18446744073709551615], "to": [1, 1], "text": "x"},
    {"id": "negative", "book": "Gen", "from": [-1, 1], "to": [1, 1], "text": "x"},
    {"id": "float", "book": "Gen", "from": [1.5, 1], "to": [2, 1], "text": "x"},
    {"id": "notext", "book": "Gen", "from": [1, 1], "to": [1, 1], "text": 7},
    {"id": "bad id!", "book": "Gen", "from": [1, 1], "to": [1, 1], "text": "x"},
    17, null, "string"
  ],
  "highlights": [
    {"book": "Ps", "chapter": 119, "first": 170, "last": 176, "colour": "green"},
    {"book": "Ps", "chapter": 119, "first": 176, "last": 177, "colour": "green"},
    {"book": "Ps", "chapter": 1, "first": 1, "last": 1, "colour": "purple"}
  ]
})";
    WriteText(path_, text);
    LoadNotes(path_);
    ASSERT_EQ(gNotes.state, NotesFileState::Loaded);
    ASSERT_EQ(gNotes.notes.size(), 1u);
    EXPECT_EQ(gNotes.notes[0].id, "good");
    EXPECT_EQ(gNotes.notes[0].created, kMonday);
    // A date that cannot be read becomes 0 and does not cost the note.
    EXPECT_EQ(gNotes.notes[0].modified, 0);
    // Counted by verse: 170 to 176 is seven. Psalm 119 ends at 176, so the entry reaching 177 is
    // skipped.
    EXPECT_EQ(gNotes.highlights.size(), 7u);
    EXPECT_EQ(HighlightAt(V(27, 119, 176)), HighlightColour::Green);

    // Changing this entry tests that its unknown "tag" survives when the entry itself is
    // rewritten; the highlight makes the other list change as well.
    EditNote("good", "Whither thou goest", kMonday + 1);
    const VersePlace verse[] = {V(27, 119, 1)};
    SetHighlight(verse, HighlightColour::Yellow);
    ASSERT_TRUE(SaveNotes()) << gNotes.lastFailure;
    const std::string saved = ReadText(path_);
    for (const char* still :
         {"\"machine\": \"laptop\"", "\"tag\": \"kept\"", "\"Tob\"", "\"backwards\"",
          "18446744073709551615", "\"purple\"", "177", "\"string\""}) {
        // The large number has to come back digit for digit, which a pass through a double would
        // not give.
        EXPECT_NE(saved.find(still), std::string::npos) << still << " in\n" << saved;
    }
    Restart();
    EXPECT_EQ(gNotes.notes[0].text, "Whither thou goest");
    EXPECT_EQ(HighlightAt(V(27, 119, 1)), HighlightColour::Yellow);
}

TEST_F(NotesFileTest, AnIdTwiceInTheFileIsOneNoteAndAChangeLeavesNoOtherEntryOfIt) {
    const std::string twice = R"({"format": "dayleaf-notes", "version": 1, "notes": [
    {"id": "same", "book": "Gen", "from": [1, 1], "to": [1, 1], "text": "older"},
    {"id": "same", "book": "Gen", "from": [1, 1], "to": [1, 1], "text": "newer"}]})";
    for (const bool remove : {false, true}) {
        SCOPED_TRACE(remove ? "removed" : "edited");
        WriteText(path_, twice);
        LoadNotes(path_);
        ASSERT_EQ(gNotes.notes.size(), 1u);
        // Of two entries with one id, the later in the file is used.
        EXPECT_EQ(gNotes.notes[0].text, "newer");
        if (remove) {
            RemoveNote("same");
        } else {
            EditNote("same", "edited", kMonday);
        }
        ASSERT_TRUE(SaveNotes());
        Restart();
        EXPECT_EQ(gNotes.notes.size(), remove ? 0u : 1u);
        // If the save had touched just the entry in use, the older one would remain and could show
        // up as the note after the next start.
        EXPECT_EQ(ReadText(path_).find("older"), std::string::npos);
    }
}

TEST(NoteBooks, EachOsisIdNamesTheVerseModelsBookOfItsNumber) {
    const struct {
        std::string_view id;
        std::string_view english;
    } kBooks[] = {{"Gen", "Genesis"}, {"Deut", "Deuteronomy"}, {"1Sam", "1 Samuel"},
                  {"Isa", "Isaiah"},  {"Obad", "Obadiah"},     {"Mal", "Malachi"},
                  {"Ps", "Psalms"},   {"Job", "Job"},          {"Song", "Song of Solomon"},
                  {"Ruth", "Ruth"},   {"Lam", "Lamentations"}, {"Esth", "Esther"},
                  {"Dan", "Daniel"},  {"Neh", "Nehemiah"},     {"2Chr", "2 Chronicles"}};
    for (const auto& b : kBooks) {
        // One-based, with 0 for an unknown id; BookName and VerseRef count from zero, hence the
        // book - 1 below.
        const int book = NoteBookFromId(b.id);
        ASSERT_NE(book, 0) << b.id;
        EXPECT_EQ(BookName(book - 1, RefLanguage::English), b.english) << b.id;
        // The conversion works on the numbers and does not ask whether the verse exists: Obadiah
        // has one chapter, and 3:4 still comes back.
        const VerseRef ref{static_cast<int16_t>(book - 1), 3, 4};
        EXPECT_EQ(VerseOfPlace(PlaceOfVerse(ref)), ref);
    }
    EXPECT_FALSE(IsVersePlace(PlaceOfVerse(VerseRef{})));
}

TEST_F(NotesFileTest, ANoteRunningIntoTheNextBookComesBackWhole) {
    LoadNotes(path_);
    // Start and end lie in different books, so an entry that kept one book name for both could not
    // give this range back.
    const NoteRange across{V(30, 8, 14), V(31, 1, 2)};  // Song of Solomon 8:14 - Ruth 1:2
    const std::string id = AddNote(across, "Two books", kMonday);
    ASSERT_TRUE(SaveNotes());
    Restart();
    ASSERT_NE(FindNote(id), nullptr);
    EXPECT_EQ(FindNote(id)->range, across);
    EXPECT_EQ(FormatReference(VerseRangeOf(across), RefLanguage::English),
              "Song of Solomon 8:14\u2013Ruth 1:2");
}

TEST(NoteText, LongTextIsCutBeforeAUtf8SequenceAndEmptyTextRemoves) {
    ResetReaderState();
    // One byte short of the limit, then a three-byte dash. One byte of it would still fit, but a
    // third of a sequence is not valid UTF-8, so the cut falls before it and limit - 1 bytes
    // remain.
    std::string text(kNoteTextLimit - 1, 'a');
    text += "\xE2\x80\x93 and more";
    const std::string id = AddNote({V(1, 1, 1), V(1, 1, 1)}, text, kMonday);
    ASSERT_NE(FindNote(id), nullptr);
    EXPECT_EQ(FindNote(id)->text, std::string(kNoteTextLimit - 1, 'a'));
    EXPECT_TRUE(EditNote(id, "", kMonday));
    EXPECT_EQ(FindNote(id), nullptr);
    // 39 is the last book; the number after it has no id and gives an empty string.
    EXPECT_EQ(NoteBookFromId(NoteBookId(39)), 39);
    EXPECT_EQ(NoteBookId(40), "");
    EXPECT_EQ(NotesPathBeside("/home/a/.config/dayleaf/registry.reg"),
              "/home/a/.config/dayleaf/notes.json");
    ResetReaderState();
}

}  // namespace
