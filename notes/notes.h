// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Notes and highlights, kept by verse reference so that they show in every text and every study
// cycle, in a JSON file of their own beside the settings ("notes.json").
#pragma once
#ifndef DAYLEAF_SEES_NOTES
#error "notes/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/current_day.h"
#include "content/lesson_store.h"
#include "platform/types.h"
#include "textview/lesson_view.h"
#include "textview/verses.h"
#include "textview/view_draw.h"

// Books are numbered 1 (Genesis) .. kNoteBookCount (2 Chronicles) in the order of the lessons
// (the Hebrew order: Law, Prophets, Writings); the file names them by their OSIS ids ("Gen",
// "1Kgs"), which neither a translation of a name nor another order of the books can change.
inline constexpr int kNoteBookCount = 39;
inline constexpr uint16_t kMostChapters = 150;        // Psalms
inline constexpr uint16_t kMostVerses = 176;          // Psalm 119
inline constexpr size_t kNotesFileLimit = 16u << 20;  // bytes; a larger file is not ours
inline constexpr size_t kNoteTextLimit = 1u << 20;    // bytes of one note's text

// "Gen" for 1, empty outside 1 .. kNoteBookCount.
std::string_view NoteBookId(int book);
// 1 .. kNoteBookCount for an OSIS id (exact spelling), 0 for none.
int NoteBookFromId(std::string_view id);

struct VersePlace {
    uint8_t book = 0;      // 1 .. kNoteBookCount
    uint16_t chapter = 0;  // 1 .. kMostChapters
    uint16_t verse = 0;    // 1 .. kMostVerses; 0 in a heading
    auto operator<=>(const VersePlace&) const = default;
};
// Whether the place could name a verse (book, chapter and verse within the limits above).
bool IsVersePlace(const VersePlace& place);

// The verses from `first` to `last`; first <= last. A lesson can run from the end of one book
// into the next, and so can a note.
struct NoteRange {
    VersePlace first;
    VersePlace last;
    bool operator==(const NoteRange&) const = default;
};
bool Holds(const NoteRange& range, const VersePlace& place);

// Between the verse model's references (books from 0, verse 0 a heading) and the places kept
// here (books from 1). A reference that is no verse gives a place that IsVersePlace refuses.
VersePlace PlaceOfVerse(const VerseRef& ref);
VerseRef VerseOfPlace(const VersePlace& place);
NoteRange NoteRangeOf(const VerseRange& range);
VerseRange VerseRangeOf(const NoteRange& range);

struct Note {
    std::string id;  // unique in every file that merges it: 16 hexadecimal digits
    NoteRange range;
    std::string text;      // UTF-8, as typed (several lines)
    int64_t created = 0;   // Unix seconds
    int64_t modified = 0;  // Unix seconds
    bool operator==(const Note&) const = default;
};

enum class HighlightColour : uint8_t { None, Yellow, Green, Blue, Pink };
inline constexpr int kHighlightColourCount = 4;  // Yellow .. Pink
// "yellow" .. "pink"; "none" for None.
std::string_view HighlightColourName(HighlightColour colour);

// What the file held when it was read.
enum class NotesFileState : uint8_t {
    Missing,  // no file yet: no notes
    Loaded,
    MovedAside,  // not a notes file: renamed aside (movedTo), this run starts with none
    Blocked,     // could not be read, or written by a newer program: never written this run
};

// The notes and highlights as this run sees them, with this run's changes to them, which a save
// applies to the file as it stands then (another process may have saved meanwhile).
struct NoteStore {
    std::string path;         // empty: nothing is read or written (a test, no settings)
    bool readOnly = false;    // NotesFileMode::ReadOnly
    std::vector<Note> notes;  // in book order (then by first verse, then by creation)
    std::map<VersePlace, HighlightColour> highlights;  // never None
    NotesFileState state = NotesFileState::Missing;
    std::string movedTo;       // where a damaged file went (MovedAside)
    std::string problem;       // why it was moved aside or is blocked, for the user
    bool problemTold = false;  // the window told it (once)
    // This run's changes since the last save: a note by id, absent when removed; a verse's
    // colour, None when cleared.
    std::map<std::string, std::optional<Note>> noteChanges;
    std::map<VersePlace, HighlightColour> highlightChanges;
    std::string lastFailure;  // why the last save failed; empty after one that succeeded
};

extern NoteStore gNotes;

// What a notes file holds, as parsed. Entries that are not understood (an unknown book, a bad
// range) are skipped here and kept in the file by a save.
struct NotesFile {
    std::vector<Note> notes;
    std::map<VersePlace, HighlightColour> highlights;
};
enum class NotesParse : uint8_t {
    Ok,
    Damaged,  // not JSON, not an object, or not a notes file: *error says why
    Newer,    // a notes file of a later version than this program writes
};
// Never throws and never reads past `bytes`, whatever they hold.
NotesParse ParseNotesFile(std::string_view bytes, NotesFile* out, std::string* error);
// The file's text for `file` alone (a new file).
std::string SerialiseNotesFile(const NotesFile& file);
// Applies `store`'s changes to the file text `current` (empty: no file) and gives the new text;
// what the changes do not touch stays as `current` holds it, unknown entries and keys too. False
// when `current` is no notes file this program may write.
bool MergeNotesText(std::string_view current, const NoteStore& store, std::string* out,
                    std::string* error);

// "notes.json" in the folder of the settings file `settingsPath`.
std::string NotesPathBeside(std::string_view settingsPath);

enum class NotesFileMode : uint8_t {
    ReadWrite,
    ReadOnly,  // nothing on disk is changed: a damaged file stays (Blocked), saves write nothing
};
// Replaces the store with the file at `path`. A file that is not a notes file is renamed aside
// and the run starts with none (state MovedAside); one that cannot be read, or that a later
// version wrote, is left alone and never written (Blocked).
void LoadNotes(const std::string& path, NotesFileMode mode = NotesFileMode::ReadWrite);
// Writes this run's changes into the file as it is now, atomically (a temporary file renamed
// over it), taking turns with other processes saving in the same folder. A file that became
// damaged meanwhile is moved aside first, and the store's notes are written in a new one. True
// when nothing was pending or all was written; false (lastFailure says why) keeps the changes.
bool SaveNotes();
bool NotesPending();

// Adds a note and gives its id; `text` is cut at kNoteTextLimit bytes (never inside a UTF-8
// sequence).
std::string AddNote(const NoteRange& range, std::string_view text, int64_t now);
// Replaces a note's text; false when there is no such note. An empty text removes it.
bool EditNote(std::string_view id, std::string_view text, int64_t now);
bool RemoveNote(std::string_view id);
const Note* FindNote(std::string_view id);
// The notes whose range holds `place`, in book order.
std::vector<const Note*> NotesAt(const VersePlace& place);
// Colours each of `verses` (None clears them).
void SetHighlight(std::span<const VersePlace> verses, HighlightColour colour);
HighlightColour HighlightAt(const VersePlace& place);

// The highlights and note marks of the verses of `view`'s text (gViewDecorator, which the
// reader installs).
void DecorateView(const LessonView& view, ViewDecorations* out);

// The notes on verses of the lesson text `text`, each once, in book order.
std::vector<const Note*> NotesInText(std::span<const uint8_t> text);

// The lesson of the current day's kind of cycle that holds `place`, and where the verse stands
// in it; 0 when no lesson of the edition holds it.
LessonId LessonOfVerse(const VersePlace& place, VerseSpan* where = nullptr);

// Notes in the table of contents: a lesson node whose id has bit 13 set (no lesson's id has)
// names the note of that index in gNotes.notes.
inline constexpr uint16_t kNoteNodeBit = 0x2000;
inline constexpr size_t kMostListedNotes = kNoteNodeBit;
// The records with a "Notes" branch in front: one node per note, labelled with its reference
// and its first words (in the shown text's language). `records` back unchanged when there are
// no notes.
LessonText AddNotesBranch(LessonText records);

// Back to no notes and no path (tests, ResetReaderState).
void ResetNotes();
