// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The Hebrew Scriptures as the SWORD module gives them: the books in Hebrew order, and the
// verses read from diatheke's "internal" (OSIS) output with their poetry lines and headings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class Division : uint8_t { Torah, Prophets, Writings };
enum class BookGroup : uint8_t { None, FormerProphets, LatterProphets, TheTwelve, FiveScrolls };

struct Book {
    std::string_view swordName;    // as diatheke prints it in verse keys: "I Samuel"
    std::string_view title;        // "1 Samuel"
    std::string_view chapterWord;  // heading word: "Psalm" for Psalms, else the title
    Division division;
    BookGroup group;
};

// The 39 books in the order of the Hebrew Scriptures (Torah, Prophets, Writings).
std::span<const Book> HebrewBooks();

// The words a text's lessons and index are labelled with, as Windows-1252 bytes: book titles in
// the order of HebrewBooks() (a chapter is headed by its book's title, Psalms' by `psalm`), the
// parts and groups of the index.
struct TextLanguage {
    std::span<const std::string_view> titles;     // "1 Samuel", "G\xE9nesis"
    std::string_view psalm;                       // Psalms' chapters: "Psalm 3", "Salmo 3"
    std::span<const std::string_view> divisions;  // Torah, Prophets, Writings
    std::span<const std::string_view> groups;     // by BookGroup; None is empty
    std::string_view verse;                       // "Verse 1"
    std::string_view verses;                      // "Verses 1\x9631"
};
const TextLanguage& EnglishLanguage();
const TextLanguage& SpanishLanguage();
// "en" or "es"; null for another name.
const TextLanguage* FindLanguage(std::string_view name);

enum class BlockKind : uint8_t {
    Prose,    // running text
    Line1,    // a poetry line
    Line2,    // an indented poetry line
    Item,     // an indented list item
    Title,    // a psalm's superscription
    Speaker,  // a speaker's name (Song of Solomon)
};

struct VerseBlock {
    BlockKind kind = BlockKind::Prose;
    std::string text;  // Windows-1252 bytes, spaces collapsed, no 0 byte
};

struct Verse {
    int book = 0;  // index into HebrewBooks()
    int chapter = 0;
    int verse = 0;
    bool paragraphStart = false;  // a paragraph or stanza begins with this verse
    std::vector<VerseBlock> blocks;
};

struct TextStats {
    int dropped = 0;  // characters with no Windows-1252 byte that were left out
    int lines = 0;    // verse lines read
};

// Reads diatheke "-f internal" output: one verse a line, "<preverse>Book C:V: <text>". Verses
// come back in Hebrew book order. Lines without a verse key are ignored.
std::vector<Verse> ReadSwordText(std::string_view text, TextStats* stats);

// Verses of another text lined up with the keys of `plan` (the text the portions were planned
// from): one verse per key of `plan`, in its order. A key the text lacks or leaves empty comes
// back empty (its words stand in a neighbouring verse of the module); a verse of the text whose
// key `plan` lacks is added to the verse before it, so no words are lost or repeated.
struct AlignStats {
    int empty = 0;  // keys of `plan` without words in the text
    int moved = 0;  // verses of the text added to the verse before them
};
std::vector<Verse> AlignVerses(std::span<const Verse> plan, std::vector<Verse> text,
                               AlignStats* stats);

// The 8-bit text of a UTF-8 run: typographic punctuation becomes its Windows-1252 byte, a few
// characters are spelled out, the rest is dropped (counted in *dropped).
std::string ToCp1252(std::string_view utf8, int* dropped);
