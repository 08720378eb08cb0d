// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The verse model: the 39 books in the order of the lessons, which book, chapter and verse each
// byte of a lesson text belongs to, and a reference written out as readers write it
// ("Genesis 1:1–3", "Genesis 1:31–2:3", "Génesis 1:1"), with the short name of each text.
//
// It lives in textview/ because the search (here) names the verse of each hit, and it reads the
// lesson text format and the installed texts (resources/), both at or below this layer.
//
// A lesson text is a range line, then for each chapter part a heading ("Genesis 12", "Psalm 23",
// "Obadiah"; "Génesis 12", "Salmo 23", "Abdías"), a centred "Verses 1–20" line, and the verses,
// each a paragraph that starts with its number, perhaps followed by paragraphs of the same
// verse without a number (poetry lines). A psalm's superscription or a speaker's name stands in
// a paragraph before the numbered one and belongs to that verse. Headings, the centred line and
// the range line belong to their chapter as a whole: verse 0. Names are UTF-8.
//
// The API (stable):
//   VerseRef, VerseRange       book (0..kBookCount-1, -1 none), chapter, verse (0: the chapter)
//   BookName(book, language)   "1 Kings", "1 Reyes"
//   TextLanguageOf(textIndex)  the reference language of an installed text
//   TextShortName(textIndex)   "WEB", "KJV", "RV1909"
//   FormatReference(range or ref, language)
//   MapLessonVerses(text)      the verses of one lesson text, in text order
//   VerseAt(map, offset)       the verse the byte at `offset` belongs to
//   VerseSpanOf(map, ref)      where a verse stands in the text
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kBookCount = 39;  // Genesis to 2 Chronicles, in the order of the lessons

enum class RefLanguage : uint8_t { English, Spanish };

struct VerseRef {
    int16_t book = -1;  // index in lesson order; -1: no verse (before the first heading)
    int16_t chapter = 0;
    int16_t verse = 0;  // 0: the chapter as a whole (its heading)
    bool valid() const { return book >= 0; }
    friend auto operator<=>(const VerseRef&, const VerseRef&) = default;
};

struct VerseRange {
    VerseRef first;
    VerseRef last;  // == first for one verse
};

// "Genesis", "Génesis"; empty for a book out of range.
std::string_view BookName(int book, RefLanguage language);
// True for the books of one chapter (Obadiah), whose heading carries no number.
bool IsSingleChapterBook(int book);

// The language of the installed text `textIndex` (Spanish for the Reina-Valera), English for
// an index out of range.
RefLanguage TextLanguageOf(int textIndex);
// The id of the installed text in capitals, "WEB", "KJV", "RV1909"; empty out of range.
std::string TextShortName(int textIndex);

// "Genesis 1:1", "Genesis 1:1–3", "Genesis 1:31–2:3", "Song of Solomon 8:14–Isaiah 1:2"; a
// chapter (verse 0) as "Genesis 1", a range of whole chapters as "Genesis 1–3". One psalm is
// "Psalm 23:1–3" ("Salmo"), more "Psalms 22:31–23:2". The dash is an en dash. Empty for an
// invalid reference.
std::string FormatReference(const VerseRange& range, RefLanguage language);
std::string FormatReference(const VerseRef& ref, RefLanguage language);

// One run of bytes of a lesson text and the verse it belongs to.
struct VerseSpan {
    uint32_t begin = 0;  // text offset of the first paragraph's style byte
    uint32_t end = 0;    // one past the last paragraph's terminator
    VerseRef ref;
};

// The runs of a lesson text in text order, every byte up to the end byte in one of them
// (a run whose ref is invalid holds what comes before the first heading). Reads only inside
// `text`, whatever the bytes.
struct LessonVerses {
    std::vector<VerseSpan> spans;
};
LessonVerses MapLessonVerses(std::span<const uint8_t> text);

// The verse of the byte at `offset`; invalid when it lies outside every run.
VerseRef VerseAt(const LessonVerses& verses, uint32_t offset);
// The run of verse `ref` (of its chapter's heading for verse 0); null when the text lacks it.
const VerseSpan* VerseSpanOf(const LessonVerses& verses, const VerseRef& ref);
