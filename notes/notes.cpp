// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The notes file: its reading (through nlohmann-json, without exceptions), the merge of a run's
// changes into the file as it stands at the save, and the operations on the run's notes.
#include "notes/notes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "notes/json_number.h"
#include "platform/file_io.h"
#include "platform/text_codec.h"
#include "platform/windows1252.h"
#include "settings/settings_model.h"

// One store holds the run's notes and colours twice over: as they show now, and as a list of
// changes not yet saved. The edit functions update both at once; LoadNotes fills the store, and
// SaveNotes reads the file again, merges only the changes into its JSON, writes it and reloads the
// store from the result. Entries and fields the reader does not understand therefore survive a
// merge. The lookup functions return pointers into the store's vector, which hold only until notes
// are next added, removed, sorted or reloaded. LoadNotes has to come before the edits, since it
// empties the store first.
NoteStore gNotes;

namespace {

using Json = nlohmann::json;

constexpr std::string_view kFormat = "dayleaf-notes";
// A file with a higher number is reported as Newer, which a save refuses to touch, so raising this
// shuts out programs that still have the lower value.
constexpr int64_t kVersion = 1;
// Deeper than any file this program writes (four levels); deeper values are not built at all,
// so nothing recursive ever walks a hostile nesting.
constexpr int kMaxDepth = 16;

// A book's number is its position here plus one: "Gen" is 1, "Ps" 27, "2Chr" 39. The order must be
// that of the verse model, because PlaceOfVerse turns a model book into a number by adding one,
// with no lookup by name.
constexpr std::array<std::string_view, kNoteBookCount> kBookIds = {
    "Gen",  "Exod", "Lev",  "Num",  "Deut", "Josh", "Judg", "1Sam", "2Sam",  "1Kgs",
    "2Kgs", "Isa",  "Jer",  "Ezek", "Hos",  "Joel", "Amos", "Obad", "Jonah", "Mic",
    "Nah",  "Hab",  "Zeph", "Hag",  "Zech", "Mal",  "Ps",   "Prov", "Job",   "Song",
    "Ruth", "Lam",  "Eccl", "Esth", "Dan",  "Ezra", "Neh",  "1Chr", "2Chr",
};

// Indexed by the value of HighlightColour, in both directions, so a new colour has to take the
// same position here as in the enum.
constexpr std::array<std::string_view, kHighlightColourCount + 1> kColourNames = {
    "none", "yellow", "green", "blue", "pink"};

// Null both for a missing key and for a value that is no object, so callers can chain it without
// checking first. The pointer leads into `object` and lasts only while that is unchanged.
const Json* Member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A member of the wrong type counts as missing; nothing is converted to a string.
std::optional<std::string> StringMember(const Json& object, const char* key) {
    const Json* value = Member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the year before, which puts the leap day last in
    // the counted year.
    y -= m <= 2;
    // Division truncates towards zero, so negative years are shifted by 399 to round down to the
    // right 400-year era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of a year that starts on 1 March: the 153 days of each five months from March give the
    // month starts without a table. 1 January gives (153 * 10 + 2) / 5 = 306.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 moves the zero to 1970. For 1970-01-01, era is 4, yoe 369
    // and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// "2027-01-04T15:37:09Z"
std::string FormatInstant(int64_t seconds) {
    // A time of 0, which stands for an unknown date, comes out as the first second of 1970 and is
    // read back as 0, so unknown survives a save.
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return "1970-01-01T00:00:00Z";
    // Room for six ints of the longest form, 11 characters each, with six separators and the
    // terminator: 73 bytes.
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Seconds since 1970 in UTC, or none. The length is tested first, as the fixed positions are
// indexed without further checks.
std::optional<int64_t> ParseInstant(std::string_view text) {
    // Exactly the form FormatInstant writes.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    // Reads exactly n digits at a position; any other character gives -1, which the range tests
    // below turn into a refusal. Signs and spaces are refused that way too.
    auto field = [&](size_t at, size_t n) -> int64_t {
        int64_t v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int64_t y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const int64_t h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    // Second 60 is let in for a leap second; it counts as the first second of the next minute.
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60) {
        return std::nullopt;
    }
    return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

// The length limit and the plain ASCII set hold for ids read from a file; the 16 hex digits of
// NewNoteId pass as well.
bool IsNoteId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '-' || c == '_';
    });
}

// [chapter, verse]
std::optional<std::pair<uint16_t, uint16_t>> ChapterVerse(const Json* value) {
    // Exactly two elements, both counted from 1. The ranges are checked on the 64-bit values,
    // before the casts narrow them.
    if (!value || !value->is_array() || value->size() != 2) return std::nullopt;
    const auto chapter = JsonNumberIn((*value)[0], 1, kMostChapters);
    const auto verse = JsonNumberIn((*value)[1], 1, kMostVerses);
    if (!chapter || !verse) return std::nullopt;
    return std::pair{static_cast<uint16_t>(*chapter), static_cast<uint16_t>(*verse)};
}

// None when a needed field is missing or out of range. Such an entry is not shown, but it stays in
// the file, because a merge works on the JSON and not on the notes read from it.
std::optional<Note> NoteFromJson(const Json& entry) {
    const auto id = StringMember(entry, "id");
    const auto book = StringMember(entry, "book");
    const auto text = StringMember(entry, "text");
    if (!id || !IsNoteId(*id) || !book || !text || text->size() > kNoteTextLimit) return {};
    const int bookNumber = NoteBookFromId(*book);
    int lastBook = bookNumber;  // "toBook" only where the note runs into the next book
    if (const Json* toBook = Member(entry, "toBook")) {
        // A "toBook" that is no string or names no known book refuses the whole entry, rather than
        // letting the note silently end in its first book.
        lastBook = toBook->is_string() ? NoteBookFromId(toBook->get<std::string>()) : 0;
    }
    const auto from = ChapterVerse(Member(entry, "from"));
    const auto to = ChapterVerse(Member(entry, "to"));
    if (bookNumber == 0 || lastBook == 0 || !from || !to) return {};
    Note note;
    note.id = *id;
    note.text = *text;
    note.range = {{static_cast<uint8_t>(bookNumber), from->first, from->second},
                  {static_cast<uint8_t>(lastBook), to->first, to->second}};
    // The rest of the code relies on first not being after last; Holds would find no verse in a
    // reversed range.
    if (note.range.last < note.range.first) return {};
    // Dates that cannot be read are shown as unknown, the note kept.
    if (const auto created = StringMember(entry, "created")) {
        note.created = ParseInstant(*created).value_or(0);
    }
    if (const auto modified = StringMember(entry, "modified")) {
        note.modified = ParseInstant(*modified).value_or(0);
    }
    return note;
}

// Writes the note's fields into `entry`, keeping any others it has.
void NoteIntoJson(const Note& note, Json& entry) {
    // A note new to the file arrives here as a null value and starts as an empty object.
    if (!entry.is_object()) entry = Json::object();
    entry["id"] = note.id;
    entry["book"] = std::string(NoteBookId(note.range.first.book));
    entry["from"] = Json::array({note.range.first.chapter, note.range.first.verse});
    entry["to"] = Json::array({note.range.last.chapter, note.range.last.verse});
    if (note.range.last.book != note.range.first.book) {
        entry["toBook"] = std::string(NoteBookId(note.range.last.book));
    } else {
        // An older entry may still carry the key; left in place, it would stretch a note of one
        // book into another.
        entry.erase("toBook");
    }
    entry["text"] = note.text;
    entry["created"] = FormatInstant(note.created);
    entry["modified"] = FormatInstant(note.modified);
}

// Adds the verses of one highlight entry to *out; false when the entry is not one.
bool HighlightFromJson(const Json& entry, std::map<VersePlace, HighlightColour>* out) {
    const auto book = StringMember(entry, "book");
    const auto colour = StringMember(entry, "colour");
    const Json* chapter = Member(entry, "chapter");
    const Json* first = Member(entry, "first");
    const Json* last = Member(entry, "last");
    if (!book || !colour || !chapter || !first || !last) return false;
    const int bookNumber = NoteBookFromId(*book);
    const auto c = JsonNumberIn(*chapter, 1, kMostChapters);
    const auto f = JsonNumberIn(*first, 1, kMostVerses);
    const auto l = JsonNumberIn(*last, 1, kMostVerses);
    // The search starts after "none", so an entry cannot name the absence of a colour. The
    // position then gives the enum value: "green" is at 2.
    const auto named = std::find(kColourNames.begin() + 1, kColourNames.end(), *colour);
    if (bookNumber == 0 || !c || !f || !l || *f > *l || named == kColourNames.end()) return false;
    const auto shade = static_cast<HighlightColour>(named - kColourNames.begin());
    for (int64_t v = *f; v <= *l; ++v) {
        (*out)[{static_cast<uint8_t>(bookNumber), static_cast<uint16_t>(*c),
                static_cast<uint16_t>(v)}] = shade;
    }
    return true;
}

// The highlights as entries, one for each run of neighbouring verses of one colour.
Json HighlightsToJson(const std::map<VersePlace, HighlightColour>& highlights) {
    Json list = Json::array();
    // Relies on the map's order to bring neighbouring verses together. Yellow on verses 1, 2, 3
    // and 5 gives two entries, 1 to 3 and 5 to 5; a change of colour, chapter or book ends a run
    // as well.
    for (auto it = highlights.begin(); it != highlights.end();) {
        const VersePlace start = it->first;
        const HighlightColour colour = it->second;
        VersePlace end = start;
        ++it;
        while (it != highlights.end() && it->second == colour && it->first.book == start.book &&
               it->first.chapter == start.chapter && it->first.verse == end.verse + 1) {
            end = it->first;
            ++it;
        }
        list.push_back({{"book", std::string(NoteBookId(start.book))},
                        {"chapter", start.chapter},
                        {"first", start.verse},
                        {"last", end.verse},
                        {"colour", std::string(HighlightColourName(colour))}});
    }
    return list;
}

// Each inner pair begins with a string, so the library builds an object from the list and not an
// array of arrays.
Json NewDocument() {
    return Json{{"format", std::string(kFormat)},
                {"version", kVersion},
                {"notes", Json::array()},
                {"highlights", Json::array()}};
}

// Parses and checks the frame: an object of our format and version with arrays where the lists
// are. Sets *doc only on Ok.
NotesParse ParseDocument(std::string_view bytes, Json* doc, std::string* error) {
    // The callback only drops values that are too deep, and the parse then still succeeds. Without
    // the flag the file would pass with parts missing, and the next merge would write it back
    // without them.
    bool tooDeep = false;
    Json parsed = Json::parse(
        bytes.begin(), bytes.end(),
        [&tooDeep](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) tooDeep = true;
            return depth <= kMaxDepth;
        },
        /*allow_exceptions=*/false);
    auto damaged = [error](const char* why) {
        if (error) *error = why;
        return NotesParse::Damaged;
    };
    if (parsed.is_discarded()) return damaged("it is not JSON");
    if (tooDeep) return damaged("it is nested too deeply");
    if (!parsed.is_object()) return damaged("it is not a JSON object");
    const auto format = StringMember(parsed, "format");
    if (!format || *format != kFormat) return damaged("it is not a Dayleaf notes file");
    const Json* version = Member(parsed, "version");
    // The upper bound is open so that a far higher version is still told apart as Newer. Zero, a
    // fraction such as 1.0 or a string counts as no version.
    const auto number = version ? JsonNumberIn(*version, 1, INT64_MAX) : std::nullopt;
    if (!number) return damaged("it has no version");
    // Kept apart from damage, since a damaged file may be moved aside while a newer one has to
    // stay where it is.
    if (*number > kVersion) {
        if (error) *error = "it was written by a later version of Dayleaf";
        return NotesParse::Newer;
    }
    for (const char* list : {"notes", "highlights"}) {
        const Json* value = Member(parsed, list);
        // A missing list is accepted and read as empty; one that is present but null is not.
        if (value && !value->is_array()) return damaged("a list in it is not a list");
    }
    *doc = std::move(parsed);
    return NotesParse::Ok;
}

// Entries that cannot be read are skipped without a report, so an Ok file may hold more than *out
// shows.
void ReadDocument(const Json& doc, NotesFile* out) {
    out->notes.clear();
    out->highlights.clear();
    if (const Json* notes = Member(doc, "notes")) {
        for (const Json& entry : *notes) {
            if (auto note = NoteFromJson(entry)) {
                // One note per id: a later entry of an id takes its place.
                auto same = std::find_if(out->notes.begin(), out->notes.end(),
                                         [&](const Note& n) { return n.id == note->id; });
                if (same != out->notes.end()) {
                    *same = std::move(*note);
                } else {
                    out->notes.push_back(std::move(*note));
                }
            }
        }
    }
    if (const Json* highlights = Member(doc, "highlights")) {
        for (const Json& entry : *highlights) HighlightFromJson(entry, &out->highlights);
    }
}

// Order of the text first, then age, then id, so that two different ids never tie and the listing
// is the same after each load. Text and time of change play no part, which is why EditNote need
// not sort.
void SortNotes(std::vector<Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const Note& a, const Note& b) {
        if (a.range.first != b.range.first) return a.range.first < b.range.first;
        if (a.range.last != b.range.last) return a.range.last < b.range.last;
        if (a.created != b.created) return a.created < b.created;
        return a.id < b.id;
    });
}

std::string Dump(const Json& doc) {
    // Replace, not throw, should a string hold bytes that are not UTF-8 (the parser admits none;
    // a note's text from the window is UTF-8).
    return doc.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string NewNoteId() {
    // Seeded once for the process, with two 32-bit draws making up the 64-bit seed.
    static std::random_device device;
    static std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    for (;;) {
        // 16 hex digits and the terminator. Another number is drawn while the id belongs to a note
        // the run holds.
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
        if (!FindNote(text)) return text;
    }
}

// `text` no longer than kNoteTextLimit bytes, cut before a UTF-8 sequence.
std::string CutNoteText(std::string_view text) {
    if (text.size() <= kNoteTextLimit) return std::string(text);
    // text[end] is the first byte left out. If it continues a character, the cut moves back to
    // that character's first byte and drops it whole. The limit matters beyond size: NoteFromJson
    // refuses a longer text, so an uncut note would vanish at the next read.
    size_t end = kNoteTextLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

// Replaces what is shown and leaves the pending changes, the path and the state to the caller.
// Pointers to notes handed out before are invalid afterwards.
void ApplyToStore(NotesFile&& file) {
    gNotes.notes = std::move(file.notes);
    gNotes.highlights = std::move(file.highlights);
    SortNotes(gNotes.notes);
}

// Always false, so a caller can return it directly. The pending changes are untouched and the next
// save tries them again.
bool FailSave(std::string reason) {
    gNotes.lastFailure = std::move(reason);
    return false;
}

}  // namespace

static_assert(kNoteBookCount == kBookCount, "one OSIS id for each book of the verse model");

// The model counts books from 0, a place from 1. A chapter or verse of 0 passes through here, so
// callers that need a real verse also ask IsVersePlace.
VersePlace PlaceOfVerse(const VerseRef& ref) {
    if (!ref.valid() || ref.book >= kBookCount || ref.chapter < 0 || ref.verse < 0) return {};
    return {static_cast<uint8_t>(ref.book + 1), static_cast<uint16_t>(ref.chapter),
            static_cast<uint16_t>(ref.verse)};
}

// Only the book is checked; a book out of range gives a default reference, which LessonOfVerse
// tests with valid().
VerseRef VerseOfPlace(const VersePlace& place) {
    if (place.book < 1 || place.book > kNoteBookCount) return {};
    return {static_cast<int16_t>(place.book - 1), static_cast<int16_t>(place.chapter),
            static_cast<int16_t>(place.verse)};
}

NoteRange NoteRangeOf(const VerseRange& range) {
    return {PlaceOfVerse(range.first), PlaceOfVerse(range.last)};
}

VerseRange VerseRangeOf(const NoteRange& range) {
    return {VerseOfPlace(range.first), VerseOfPlace(range.last)};
}

std::string_view NoteBookId(int book) {
    if (book < 1 || book > kNoteBookCount) return {};
    return kBookIds[static_cast<size_t>(book - 1)];
}

// Exact match, case included; 0 means no such book.
int NoteBookFromId(std::string_view id) {
    const auto it = std::find(kBookIds.begin(), kBookIds.end(), id);
    return it == kBookIds.end() ? 0 : static_cast<int>(it - kBookIds.begin()) + 1;
}

bool IsVersePlace(const VersePlace& place) {
    return place.book >= 1 && place.book <= kNoteBookCount && place.chapter >= 1 &&
           place.chapter <= kMostChapters && place.verse >= 1 && place.verse <= kMostVerses;
}

// Both ends belong to the range, so a note on verses 3 to 5 holds 3 and 5. Comparing whole places
// also covers ranges that cross chapters or books.
bool Holds(const NoteRange& range, const VersePlace& place) {
    return !(place < range.first) && !(range.last < place);
}

std::string_view HighlightColourName(HighlightColour colour) {
    const auto i = static_cast<size_t>(colour);
    return i < kColourNames.size() ? kColourNames[i] : kColourNames[0];
}

// *out is touched only when the result is Ok; `error` may be null.
NotesParse ParseNotesFile(std::string_view bytes, NotesFile* out, std::string* error) {
    Json doc;
    const NotesParse result = ParseDocument(bytes, &doc, error);
    if (result == NotesParse::Ok) ReadDocument(doc, out);
    return result;
}

// Builds the document from nothing, so it holds only what NotesFile can express. MergeNotesText is
// the way to keep foreign fields and entries.
std::string SerialiseNotesFile(const NotesFile& file) {
    Json doc = NewDocument();
    for (const Note& note : file.notes) {
        Json entry;
        NoteIntoJson(note, entry);
        doc["notes"].push_back(std::move(entry));
    }
    doc["highlights"] = HighlightsToJson(file.highlights);
    return Dump(doc);
}

// `current` is the file as it stands now, not as it was loaded. On failure *out is left alone and
// *error says why.
bool MergeNotesText(std::string_view current, const NoteStore& store, std::string* out,
                    std::string* error) {
    Json doc = NewDocument();
    if (!current.empty() && ParseDocument(current, &doc, error) != NotesParse::Ok) return false;
    Json& notes = doc["notes"];
    // Indexing has just added a null if the file had no such list; anything else that is no array
    // was refused by the parse.
    if (notes.is_null()) notes = Json::array();
    for (const auto& [id, change] : store.noteChanges) {
        // The reader takes the last entry of an id: an edit goes there, and no other entry of
        // the id is left to come back.
        auto isThis = [&id = id](const Json& entry) {
            const auto entryId = StringMember(entry, "id");
            return entryId && *entryId == id;
        };
        // Stays null when the file has no entry of this id. With several, each match overwrites
        // the one before, so the last one's extra fields are kept.
        Json edited;
        for (auto it = notes.begin(); it != notes.end();) {
            if (isThis(*it)) {
                edited = std::move(*it);
                it = notes.erase(it);
            } else {
                ++it;
            }
        }
        // An empty change is a removal: the entries are already gone. Removing a note the file
        // never had changes nothing.
        if (change) {
            NoteIntoJson(*change, edited);
            notes.push_back(std::move(edited));
        }
    }
    // Without colour changes the list stays exactly as the file has it.
    if (!store.highlightChanges.empty()) {
        Json& list = doc["highlights"];
        if (list.is_null()) list = Json::array();
        // Runs are spread out to single verses so that one in the middle can change. With yellow
        // on 1 to 5 and verse 3 cleared, the list gets two entries, 1 to 2 and 4 to 5.
        std::map<VersePlace, HighlightColour> verses;
        Json kept = Json::array();  // entries not understood: left for whoever wrote them
        for (const Json& entry : list) {
            if (!HighlightFromJson(entry, &verses)) kept.push_back(entry);
        }
        for (const auto& [place, colour] : store.highlightChanges) {
            if (colour == HighlightColour::None) {
                verses.erase(place);
            } else {
                verses[place] = colour;
            }
        }
        list = HighlightsToJson(verses);
        for (Json& entry : kept) list.push_back(std::move(entry));
    }
    *out = Dump(doc);
    return true;
}

// The slash is kept, so "/a/b/settings" gives "/a/b/notes.json" and "/settings" gives
// "/notes.json". A bare name gives a path relative to the working directory.
std::string NotesPathBeside(std::string_view settingsPath) {
    const size_t slash = settingsPath.rfind('/');
    if (slash == std::string_view::npos) return "notes.json";
    return std::string(settingsPath.substr(0, slash + 1)) + "notes.json";
}

// Pending changes are dropped by the reset, so they have to be saved before a second load.
void LoadNotes(const std::string& path, NotesFileMode mode) {
    ResetNotes();
    gNotes.path = path;
    gNotes.readOnly = mode == NotesFileMode::ReadOnly;
    if (path.empty()) return;
    std::string text, error;
    NotesFile file;
    // Stands for the file that is too large, which is never parsed and takes the same way as a
    // damaged one.
    NotesParse parsed = NotesParse::Damaged;
    switch (ReadWholeFile(path, kNotesFileLimit, &text, &error)) {
        // No file is no problem: the state stays at its default and the first save creates one.
        case FileReadResult::Missing: return;
        case FileReadResult::NotAFile:
        case FileReadResult::Error:
            gNotes.state = NotesFileState::Blocked;
            gNotes.problem = "it could not be read (" + error + ")";
            return;
        case FileReadResult::TooLarge: error = "it is larger than a notes file can be"; break;
        case FileReadResult::Ok: parsed = ParseNotesFile(text, &file, &error); break;
    }
    if (parsed == NotesParse::Ok) {
        gNotes.state = NotesFileState::Loaded;
        ApplyToStore(std::move(file));
        return;
    }
    gNotes.problem = error;
    // A newer file is still good to another program, and a read-only run may not rename anything.
    // Blocked makes SaveNotes refuse to write over it.
    if (parsed == NotesParse::Newer || gNotes.readOnly) {
        gNotes.state = NotesFileState::Blocked;
        return;
    }
    std::string moveError;
    if (MoveFileAside(path, &gNotes.movedTo, &moveError)) {
        gNotes.state = NotesFileState::MovedAside;
    } else {
        gNotes.state = NotesFileState::Blocked;
        gNotes.problem += " and it could not be moved aside (" + moveError + ")";
    }
}

// Removals and cleared colours count too, as they are entries in the change maps.
bool NotesPending() { return !gNotes.noteChanges.empty() || !gNotes.highlightChanges.empty(); }

bool SaveNotes() {
    gNotes.lastFailure.clear();
    // Nothing to write is a success. In a read-only run the changes stay in memory and are not
    // reported as failed.
    if (gNotes.path.empty() || gNotes.readOnly || !NotesPending()) return true;
    if (gNotes.state == NotesFileState::Blocked) return FailSave(gNotes.problem);
    // Held until the function returns, so that the read, the merge and the write fall within one
    // turn. Taking it after the read would let the merge work on an outdated text.
    const UniqueFd turn = TakeFolderSaveTurn(gNotes.path);
    std::string current, error, merged;
    bool damaged = false;
    switch (ReadWholeFile(gNotes.path, kNotesFileLimit, &current, &error)) {
        // Empty text makes the merge start a new document, which then holds just this run's
        // changes.
        case FileReadResult::Missing: current.clear(); break;
        case FileReadResult::NotAFile: return FailSave(error);
        case FileReadResult::Error: return FailSave("cannot read it (" + error + ")");
        case FileReadResult::TooLarge:
            damaged = true;
            error = "it is larger than a notes file can be";
            break;
        case FileReadResult::Ok: break;
    }
    if (!damaged && !MergeNotesText(current, gNotes, &merged, &error)) {
        // The merge only says that it failed, so the text is parsed once more to tell a newer
        // file, which must stay in place, from a damaged one.
        Json probe;
        if (ParseDocument(current, &probe, nullptr) == NotesParse::Newer) return FailSave(error);
        damaged = true;
    }
    if (damaged) {
        // Damaged since the start: kept aside, and what this run holds goes into a new file.
        std::string movedTo, moveError;
        if (!MoveFileAside(gNotes.path, &movedTo, &moveError)) {
            return FailSave("it is no longer a notes file (" + error +
                            ") and cannot be moved aside (" + moveError + ")");
        }
        std::fprintf(stderr, "%s: %s is no longer a notes file (%s); moved it to %s\n",
                     program_invocation_short_name, gNotes.path.c_str(), error.c_str(),
                     movedTo.c_str());
        gNotes.movedTo = movedTo;
        // The whole store is written here, not only the changes, as there is no file left to merge
        // into. The edits are in it already, because each edit function updates the shown notes as
        // well.
        merged = SerialiseNotesFile({gNotes.notes, gNotes.highlights});
    }
    if (!WriteFileAtomically(gNotes.path, merged, &error)) return FailSave(error);
    // Cleared only once the write has succeeded; done earlier, a failed write would lose the
    // changes for the next attempt.
    gNotes.noteChanges.clear();
    gNotes.highlightChanges.clear();
    // What others saved meanwhile shows from now on.
    NotesFile file;
    if (ParseNotesFile(merged, &file, nullptr) == NotesParse::Ok) ApplyToStore(std::move(file));
    // A file now exists and was read back, whatever the state was before: none found at the start,
    // or one moved aside.
    gNotes.state = NotesFileState::Loaded;
    return true;
}

// Returns the new id. The ends may come in either order, as from a selection made backwards.
std::string AddNote(const NoteRange& range, std::string_view text, int64_t now) {
    Note note;
    note.id = NewNoteId();
    note.range = range;
    if (note.range.last < note.range.first) std::swap(note.range.first, note.range.last);
    note.text = CutNoteText(text);
    note.created = now;
    note.modified = now;
    // The change gets its own copy before the note is moved into the list, and the id is copied
    // for the same reason.
    gNotes.noteChanges[note.id] = note;
    std::string id = note.id;
    gNotes.notes.push_back(std::move(note));
    SortNotes(gNotes.notes);
    return id;
}

// An empty text removes the note. The change recorded is the whole note, so further edits before a
// save simply replace it.
bool EditNote(std::string_view id, std::string_view text, int64_t now) {
    if (text.empty()) return RemoveNote(id);
    for (Note& note : gNotes.notes) {
        if (note.id != id) continue;
        note.text = CutNoteText(text);
        note.modified = now;
        gNotes.noteChanges[note.id] = note;
        return true;
    }
    return false;
}

bool RemoveNote(std::string_view id) {
    const auto it = std::find_if(gNotes.notes.begin(), gNotes.notes.end(),
                                 [id](const Note& n) { return n.id == id; });
    if (it == gNotes.notes.end()) return false;
    // Recorded before the erase, which ends the life of the id that `it` points to.
    gNotes.noteChanges[it->id] = std::nullopt;
    gNotes.notes.erase(it);
    return true;
}

const Note* FindNote(std::string_view id) {
    for (const Note& note : gNotes.notes) {
        if (note.id == id) return &note;
    }
    return nullptr;
}

std::vector<const Note*> NotesAt(const VersePlace& place) {
    std::vector<const Note*> found;
    for (const Note& note : gNotes.notes) {
        if (Holds(note.range, place)) found.push_back(&note);
    }
    return found;
}

// Places that are no real verse are skipped. None is erased from the colours shown but kept as a
// change, as the merge needs to be told to clear the verse in the file.
void SetHighlight(std::span<const VersePlace> verses, HighlightColour colour) {
    for (const VersePlace& place : verses) {
        if (!IsVersePlace(place)) continue;
        if (colour == HighlightColour::None) {
            gNotes.highlights.erase(place);
        } else {
            gNotes.highlights[place] = colour;
        }
        gNotes.highlightChanges[place] = colour;
    }
}

HighlightColour HighlightAt(const VersePlace& place) {
    const auto it = gNotes.highlights.find(place);
    return it == gNotes.highlights.end() ? HighlightColour::None : it->second;
}

// Appends to *out and does not clear it. Each run of a coloured verse gets its own highlight,
// while the note mark goes only on the first of consecutive runs.
void DecorateView(const LessonView& view, ViewDecorations* out) {
    if (!view.text || (gNotes.notes.empty() && gNotes.highlights.empty())) return;
    const std::span<const uint8_t> text = view.text.span();
    VersePlace noted;  // the last verse marked: a verse of several runs is marked once
    for (const VerseSpan& span : MapLessonVerses(text).spans) {
        const VersePlace place = PlaceOfVerse(span.ref);
        if (!IsVersePlace(place)) continue;
        if (const HighlightColour colour = HighlightAt(place); colour != HighlightColour::None) {
            out->highlights.push_back({span.begin, span.end, static_cast<uint8_t>(colour)});
        }
        // The paragraph's text begins after its style and measure bytes.
        if (place != noted && !NotesAt(place).empty()) {
            out->noteMarks.push_back(span.begin + 2);
            noted = place;
        }
    }
}

std::vector<const Note*> NotesInText(std::span<const uint8_t> text) {
    std::vector<const Note*> found;
    if (gNotes.notes.empty()) return found;
    for (const VerseSpan& span : MapLessonVerses(text).spans) {
        const VersePlace place = PlaceOfVerse(span.ref);
        if (!IsVersePlace(place)) continue;
        for (const Note* note : NotesAt(place)) {
            // A note over several verses turns up at each of them but is listed once.
            if (std::find(found.begin(), found.end(), note) == found.end()) found.push_back(note);
        }
    }
    // Found in the order of the lesson, which need not be that of the Bible. All the pointers lead
    // into one vector, so their distance from its start restores the store's order.
    std::sort(found.begin(), found.end(), [](const Note* a, const Note* b) {
        return a - gNotes.notes.data() < b - gNotes.notes.data();
    });
    return found;
}

// Tries the lessons of the current kind of cycle in order and stops at the first that holds the
// verse, so a verse not found costs a load attempt for all 13 * 31 ids. Returns 0 then and leaves
// *where alone.
LessonId LessonOfVerse(const VersePlace& place, VerseSpan* where) {
    const VerseRef ref = VerseOfPlace(place);
    if (!ref.valid()) return 0;
    const LessonId cycle = IsLeapCycle() ? kLeapCycleBit : 0;
    for (int month = 1; month <= 13; ++month) {
        for (int day = 1; day <= 31; ++day) {
            // The month goes in the high byte and the day in the low one: month 3, day 5 is 0x0305
            // before the cycle bit.
            const auto id = static_cast<LessonId>(cycle | (month << 8) | day);
            const LessonText lesson = LoadLesson(id);
            // Not every month and day has a lesson; the gaps are passed over.
            if (!lesson) continue;
            const LessonVerses verses = MapLessonVerses(lesson.span());
            if (const VerseSpan* span = VerseSpanOf(verses, ref)) {
                if (where) *where = *span;
                return id;
            }
        }
    }
    return 0;
}

// Puts a branch of notes in front of the given records, or returns them as they came when there
// are no notes or no memory.
LessonText AddNotesBranch(LessonText records) {
    if (gNotes.notes.empty()) return records;
    const RefLanguage language = TextLanguageOf(gSettings.text);
    std::vector<uint8_t> out = {0x76, 0x88, 0xC1, 0x01, 'N', 'o', 't', 'e', 's', 0};
    for (size_t i = 0; i < gNotes.notes.size() && i < kMostListedNotes; ++i) {
        const Note& note = gNotes.notes[i];
        // "Genesis 1:3–5 Light comes first, before the sun…": the reference and the first words.
        std::string label = FormatReference(VerseRangeOf(note.range), language) + "  ";
        // Up to six words are taken, with runs of spaces, tabs and line ends between them reduced
        // to one space.
        size_t words = 0, at = 0;
        const std::string& text = note.text;
        while (at < text.size() && words < 6) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\t'))
                ++at;
            size_t end = at;
            while (end < text.size() && text[end] != ' ' && text[end] != '\n' &&
                   text[end] != '\t') {
                ++end;
            }
            if (end > at) {
                if (words > 0) label += ' ';
                label.append(text, at, end - at);
                ++words;
            }
            at = end;
        }
        // Text left after the sixth word is shown by an ellipsis, here in UTF-8: "a b c d e f g"
        // becomes "a b c d e f…".
        if (at < text.size()) label += "\xE2\x80\xA6";
        // Labels are lesson bytes (Windows-1252).
        std::u16string units;
        // If the label is not valid UTF-8, its bytes are taken one by one, so the note still gets
        // an entry.
        if (!Utf8ToUtf16(label, &units)) units.assign(label.begin(), label.end());
        std::string bytes;
        for (const char16_t c : units) {
            const int byte = UnicodeToWindows1252(c);
            // A result of 0 is replaced too, since a zero byte would end the label early.
            bytes += byte > 0 ? static_cast<char>(byte) : '?';
        }
        // The low bits carry the note's index in the store, low byte first in the record. The
        // index fits only the order at this moment, so the branch has to be built again once notes
        // are added, removed or reloaded.
        const auto value = static_cast<uint16_t>(0x4000 | kNoteNodeBit | i);
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
        out.push_back(0x81);
        out.push_back(2);
        out.insert(out.end(), bytes.begin(), bytes.end());
        out.push_back(0);
    }
    if (records && records.size > 0) {
        out.insert(out.end(), records.data(), records.data() + records.size);
    } else {
        out.insert(out.end(), 5, 0);
    }
    LessonText result;
    result.bytes.reset(new (std::nothrow) uint8_t[out.size()]);
    if (!result.bytes) return records;
    std::memcpy(result.bytes.get(), out.data(), out.size());
    result.size = static_cast<uint32_t>(out.size());
    return result;
}

// Clears the path, the state and unsaved changes along with the notes, and writes nothing.
void ResetNotes() { gNotes = NoteStore{}; }
