// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as the notes file: the reader stays inside them and never throws; what it
// reads is written back and read the same; a merge of a run's changes into the file keeps every
// note of the file it did not change and holds the run's own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "notes/notes.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    NotesFile file;
    std::string error;
    const NotesParse parsed = ParseNotesFile(bytes, &file, &error);
    if (parsed != NotesParse::Ok) {
        Check(!error.empty());
        // Empty bytes are no file, which a merge starts anew; anything else is not written over.
        std::string merged;
        NoteStore store;
        Check(MergeNotesText(bytes, store, &merged, &error) == bytes.empty());
        return 0;
    }
    for (const Note& note : file.notes) Check(!(note.range.last < note.range.first));
    for (const auto& [place, colour] : file.highlights) {
        Check(IsVersePlace(place) && colour != HighlightColour::None);
    }

    NotesFile again;
    Check(ParseNotesFile(SerialiseNotesFile(file), &again, nullptr) == NotesParse::Ok);
    Check(again.notes.size() == file.notes.size() && again.highlights == file.highlights);

    // A run's changes: a new note, the first note removed, a verse coloured and one cleared.
    NoteStore store;
    Note added{"fuzzaddednote01", {{1, 1, 1}, {1, 1, 2}}, "added", 0, 0};
    store.noteChanges[added.id] = added;
    std::string removed;
    if (!file.notes.empty() && file.notes[0].id != added.id) {
        removed = file.notes[0].id;
        store.noteChanges[removed] = std::nullopt;
    }
    store.highlightChanges[{39, 4, 6}] = HighlightColour::Blue;
    store.highlightChanges[{1, 1, 1}] = HighlightColour::None;
    std::string merged;
    Check(MergeNotesText(bytes, store, &merged, &error));
    NotesFile after;
    Check(ParseNotesFile(merged, &after, nullptr) == NotesParse::Ok);
    size_t found = 0;
    for (const Note& note : after.notes) {
        Check(note.id != removed);
        if (note.id == added.id) Check(note == added);
        found += note.id == added.id;
    }
    Check(found == 1);
    for (const Note& note : file.notes) {
        if (note.id == removed || note.id == added.id) continue;
        bool kept = false;
        for (const Note& n : after.notes) kept = kept || (n.id == note.id && n.text == note.text);
        Check(kept);
    }
    Check(after.highlights.at({39, 4, 6}) == HighlightColour::Blue);
    Check(!after.highlights.contains({1, 1, 1}));
    return 0;
}
