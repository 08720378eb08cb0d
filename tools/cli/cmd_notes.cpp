// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli notes: every note of the notes file in book order, with its reference, the text of
// its verses in the text shown and its dates; as plain text, Markdown or JSON. Changes nothing.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "clipboard/plain_text.h"
#include "content/lesson_store.h"
#include "notes/notes.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "platform/types.h"
#include "state/reader_state.h"
#include "textview/verses.h"
#include "tools/cli/commands.h"

namespace {

// Prints the user's notes together with the verses they refer to, in one of three formats. The
// notes file is loaded read-only into gReader, then one pass over the lessons collects the text of
// the verses the notes hold into a map ordered by place. The printers share that map: for each
// note they take the stretch of it that the note's range covers. Standard output carries the
// listing alone, and messages go to standard error.
enum class NotesFormat { Plain, Markdown, Json };

// The text of every verse some note holds, as the terminal shows it ("1 In the beginning…"),
// from the first lesson of either kind of cycle that carries it.
std::map<VersePlace, std::string> VersesOfNotes(const std::vector<Note>& notes) {
    std::map<VersePlace, std::string> verses;
    if (notes.empty()) return verses;
    // The cycle without a leap month comes first and a place already in the map is passed over, so
    // its wording wins where both kinds of cycle carry a verse.
    for (const LessonId cycle : {LessonId{0}, kLeapCycleBit}) {
        for (int month = 1; month <= 13; ++month) {
            for (int day = 1; day <= 31; ++day) {
                // The id packs the day into the low bits and the month above them: month 9, day 19
                // gives 0x900 | 0x13 = 0x913, with the leap bit added on the second round.
                // Combinations that have no lesson fail to load and are skipped.
                const auto id = static_cast<LessonId>(cycle | (month << 8) | day);
                const LessonText lesson = LoadLesson(id);
                if (!lesson) continue;
                const std::span<const uint8_t> text = lesson.span();
                for (const VerseSpan& span : MapLessonVerses(text).spans) {
                    const VersePlace place = PlaceOfVerse(span.ref);
                    if (!IsVersePlace(place) || verses.contains(place)) continue;
                    bool wanted = false;
                    for (const Note& note : notes) wanted = wanted || Holds(note.range, place);
                    // A span that is empty or reaches past the lesson is dropped here, because the
                    // copy below takes its bounds unchecked.
                    if (!wanted || span.end > text.size() || span.begin >= span.end) continue;
                    // The verse's paragraphs as a lesson text of their own.
                    std::vector<uint8_t> own(text.begin() + span.begin, text.begin() + span.end);
                    // A slice out of the middle of a lesson does not bring a closing zero byte
                    // with it, so one is added.
                    own.push_back(0);
                    std::string plain = PlainTextToTerminal(LessonToPlainText(own, LineEnd::Lf));
                    while (!plain.empty() && plain.back() == '\n') plain.pop_back();
                    // A verse of poetry is one line of the listing.
                    for (size_t at = plain.find("\n\n"); at != std::string::npos;
                         at = plain.find("\n\n", at)) {
                        // The search resumes at the same place, so longer runs shrink too: three
                        // line breaks become two, are found again and become one.
                        plain.erase(at, 1);
                    }
                    verses[place] = std::move(plain);
                }
            }
        }
    }
    return verses;
}

// "2027-01-04 15:37", local time; "unknown" for a date the file did not give.
std::string LocalDate(int64_t seconds) {
    if (seconds == 0) return "unknown";
    const LocalTime t = LocalTimeAtInstant(seconds);
    // Whole minutes since local midnight, with the seconds cut off: 15:37:09 is 56229000 ms, which
    // gives 937, and 937 / 60 and 937 % 60 give 15 and 37.
    const int64_t minutes = t.msOfDay / 60000;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", static_cast<int>(t.date.year),
                  static_cast<int>(t.date.month), static_cast<int>(t.date.day),
                  static_cast<int>(minutes / 60), static_cast<int>(minutes % 60));
    return text;
}

// "2027-01-04T15:37:09Z", as the file keeps it.
std::string UtcDate(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // A missing date, or one gmtime_r cannot convert, becomes an empty string in the JSON, where
    // LocalDate would write a word for people.
    if (seconds == 0 || !gmtime_r(&t, &tm)) return "";
    char text[80];
    // tm counts years from 1900 and months from 0, so January 2027 arrives as 127 and 0.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

// Finds the verses of a note's range, both ends included, by walking the ordered map from the
// first place not before the range. Places the map lacks are simply left out, so the result may be
// empty. The pointers lead into the map, which must outlive the result.
std::vector<std::pair<VersePlace, const std::string*>> VersesOf(
    const Note& note, const std::map<VersePlace, std::string>& verses) {
    std::vector<std::pair<VersePlace, const std::string*>> found;
    for (auto it = verses.lower_bound(note.range.first);
         it != verses.end() && !(note.range.last < it->first); ++it) {
        found.emplace_back(it->first, &it->second);
    }
    return found;
}

// Each line of `text` after `prefix`.
std::string Prefixed(std::string_view text, std::string_view prefix) {
    std::string out;
    size_t start = 0;
    // The test is <= so that an empty text still gives one line holding the prefix. For the same
    // reason a text that ends in a line break gets a last line with nothing but the prefix.
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += prefix;
        out += text.substr(start, end - start);
        out += '\n';
        start = end + 1;
    }
    return out;
}

void PrintPlain(const std::vector<Note>& notes, const std::map<VersePlace, std::string>& verses,
                RefLanguage language, const std::string& textName) {
    bool first = true;
    for (const Note& note : notes) {
        if (!first) std::printf("\n");
        first = false;
        std::printf("%s (%s)\n", FormatReference(VerseRangeOf(note.range), language).c_str(),
                    textName.c_str());
        std::printf(TrC("Created %s, modified %s\n"), LocalDate(note.created).c_str(),
                    LocalDate(note.modified).c_str());
        const auto shown = VersesOf(note, verses);
        // The range may name verses that no loaded lesson carries; the note itself is still
        // printed.
        if (shown.empty()) std::printf(TrC("  (the text shown has none of these verses)\n"));
        for (const auto& [place, text] : shown) std::printf("%s", Prefixed(*text, "  ").c_str());
        std::printf(TrC("Note:\n%s"), Prefixed(note.text, "  ").c_str());
    }
}

void PrintMarkdown(const std::vector<Note>& notes, const std::map<VersePlace, std::string>& verses,
                   RefLanguage language, const std::string& textName) {
    std::printf("# Notes\n");
    for (const Note& note : notes) {
        std::printf("\n## %s (%s)\n\n", FormatReference(VerseRangeOf(note.range), language).c_str(),
                    textName.c_str());
        const auto shown = VersesOf(note, verses);
        for (size_t i = 0; i < shown.size(); ++i) {
            // A bare quote mark between verses keeps them in one block quote but in separate
            // paragraphs.
            if (i > 0) std::printf(">\n");
            std::printf("%s", Prefixed(*shown[i].second, "> ").c_str());
        }
        // The blank line ends the quote. Without it Markdown would take the first paragraph of the
        // note as a continuation of the last verse.
        if (!shown.empty()) std::printf("\n");
        // The note as typed: the user's own Markdown.
        std::printf("%s\n\n", note.text.c_str());
        std::printf("*Created %s, modified %s*\n", LocalDate(note.created).c_str(),
                    LocalDate(note.modified).c_str());
    }
}

void PrintJson(const std::vector<Note>& notes, const std::map<VersePlace, std::string>& verses,
               RefLanguage language, const std::string& textName) {
    using Json = nlohmann::ordered_json;
    // Made an array explicitly, so that no notes come out as [] and not as null; the verses of a
    // note below are treated likewise.
    Json list = Json::array();
    for (const Note& note : notes) {
        Json shown = Json::array();
        for (const auto& [place, text] : VersesOf(note, verses)) {
            // The number leads the verse's text in the listings; here it has a field.
            std::string words = *text;
            const std::string number = std::to_string(place.verse) + " ";
            // The space is part of the number, so verse 1 strips \"1 \" but would leave a text
            // starting with \"16 \" alone. A text without its number stays whole.
            if (words.starts_with(number)) words.erase(0, number.size());
            // Books are counted from 1 in a place and from 0 by BookName.
            shown.push_back({{"book", std::string(BookName(place.book - 1, language))},
                             {"chapter", place.chapter},
                             {"verse", place.verse},
                             {"text", words}});
        }
        // The library makes an object of a braced list only when its elements are all pairs led by
        // a string. The two numbers of \"from\" and \"to\" therefore become an array, such as [3,
        // 16] for chapter 3, verse 16.
        list.push_back({{"id", note.id},
                        {"reference", FormatReference(VerseRangeOf(note.range), language)},
                        {"book", std::string(NoteBookId(note.range.first.book))},
                        {"from", {note.range.first.chapter, note.range.first.verse}},
                        {"toBook", std::string(NoteBookId(note.range.last.book))},
                        {"to", {note.range.last.chapter, note.range.last.verse}},
                        {"note", note.text},
                        {"created", UtcDate(note.created)},
                        {"modified", UtcDate(note.modified)},
                        {"verses", std::move(shown)}});
    }
    const Json out = {{"text", textName}, {"notes", std::move(list)}};
    // With the replace handler, bytes that are not valid UTF-8 turn into the replacement
    // character; the default handler would throw and lose the whole listing.
    std::printf("%s\n", out.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

}  // namespace

int RunNotesCommand(std::span<const std::string_view> args) {
    NotesFormat format = NotesFormat::Plain;
    int formats = 0;
    bool options = true;  // until "--"
    for (const std::string_view arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--markdown" || arg == "--json")) {
            format = arg == "--json" ? NotesFormat::Json : NotesFormat::Markdown;
            // Counts options, not kinds, so --json given twice is refused as well.
            ++formats;
        } else {
            std::fprintf(stderr,
                         TrC("dayleaf-cli notes: takes no arguments but --markdown or --json\n"));
            return 2;
        }
    }
    if (formats > 1) {
        std::fprintf(stderr, TrC("dayleaf-cli notes: --markdown and --json, not both\n"));
        return 2;
    }
    const std::string path = NotesPathBeside(DefaultRegistryPath());
    LoadNotes(path, NotesFileMode::ReadOnly);
    // Only a blocked file ends the command. Other states go on with whatever notes were loaded,
    // which may be none.
    if (gReader.notes.state == NotesFileState::Blocked) {
        std::fprintf(stderr, TrC("dayleaf-cli notes: the notes file %s cannot be read: %s\n"),
                     path.c_str(), gReader.notes.problem.c_str());
        return 1;
    }
    const int text = gReader.settings.text;
    const RefLanguage language = TextLanguageOf(text);
    const std::string textName = TextShortName(text);
    const std::vector<Note>& notes = gReader.notes.notes;
    const auto verses = VersesOfNotes(notes);
    switch (format) {
        case NotesFormat::Plain:
            // The message goes to standard error and the exit code stays 0, so a script sees an
            // empty listing and not a failure. The other two formats print their frame without
            // notes.
            if (notes.empty())
                std::fprintf(stderr, TrC("dayleaf-cli notes: no notes in %s\n"), path.c_str());
            PrintPlain(notes, verses, language, textName);
            break;
        case NotesFormat::Markdown: PrintMarkdown(notes, verses, language, textName); break;
        case NotesFormat::Json: PrintJson(notes, verses, language, textName); break;
    }
    return 0;
}
