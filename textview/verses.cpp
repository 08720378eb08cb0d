// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The books, the verse map of a lesson text and the written reference.
#include "textview/verses.h"

#include <algorithm>
#include <iterator>

#include "platform/windows1252.h"
#include "resources/texts.h"
#include "textview/lesson_text.h"

namespace {

// Turns the bytes of a lesson text into runs that each belong to a book, chapter and verse, and
// writes references out as text. The index of a book in the two name tables is its number in the
// whole verse model, so ParseHeading, BookName and FormatReference agree only while both tables
// keep one order. MapLessonVerses walks the paragraphs once and leaves a sorted list of runs;
// VerseAt then searches it by offset and VerseSpanOf by reference. The functions keep no state
// between calls.
constexpr std::string_view kEnglishBooks[] = {
    "Genesis",   "Exodus",       "Leviticus",    "Numbers",  "Deuteronomy", "Joshua",
    "Judges",    "1 Samuel",     "2 Samuel",     "1 Kings",  "2 Kings",     "Isaiah",
    "Jeremiah",  "Ezekiel",      "Hosea",        "Joel",     "Amos",        "Obadiah",
    "Jonah",     "Micah",        "Nahum",        "Habakkuk", "Zephaniah",   "Haggai",
    "Zechariah", "Malachi",      "Psalms",       "Proverbs", "Job",         "Song of Solomon",
    "Ruth",      "Lamentations", "Ecclesiastes", "Esther",   "Daniel",      "Ezra",
    "Nehemiah",  "1 Chronicles", "2 Chronicles",
};
constexpr std::string_view kSpanishBooks[] = {
    "Génesis",  "Éxodo",    "Levítico",   "Números",       "Deuteronomio", "Josué",    "Jueces",
    "1 Samuel", "2 Samuel", "1 Reyes",    "2 Reyes",       "Isaías",       "Jeremías", "Ezequiel",
    "Oseas",    "Joel",     "Amós",       "Abdías",        "Jonás",        "Miqueas",  "Nahum",
    "Habacuc",  "Sofonías", "Hageo",      "Zacarías",      "Malaquías",    "Salmos",   "Proverbios",
    "Job",      "Cantares", "Rut",        "Lamentaciones", "Eclesiastés",  "Ester",    "Daniel",
    "Esdras",   "Nehemías", "1 Crónicas", "2 Crónicas",
};
// Only the counts are checked here. Two names swapped in one table would still compile and would
// give that language the wrong book.
static_assert(std::size(kEnglishBooks) == kBookCount && std::size(kSpanishBooks) == kBookCount);

// Indexes into both name tables, counted from 0; they have to move with the entries they point at.
constexpr int kPsalms = 26;
constexpr int kObadiah = 17;
// Psalms heads its chapters with the singular.
constexpr std::string_view kPsalmWord[] = {"Psalm", "Salmo"};

constexpr char kEnDash[] = "\u2013";

// Writes one to three bytes, which is enough for any single char16_t that LessonBytesToUtf8
// passes. For example U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The name tables are UTF-8, so a heading has to be converted before it can be compared byte for
// byte. Bytes that map to 0 are dropped.
std::string LessonBytesToUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    for (uint8_t b : bytes) {
        const char16_t c = Windows1252ToUnicode(b);
        if (c != 0) AppendUtf8(out, c);
    }
    return out;
}

// The book and chapter a heading names; invalid when the paragraph is no chapter heading.
VerseRef ParseHeading(std::span<const uint8_t> bytes) {
    const std::string text = LessonBytesToUtf8(bytes);
    std::string_view name = text;
    int chapter = 0;
    const size_t space = name.rfind(' ');
    // Splits off a chapter number only when one to three digits follow the last space. "1 Kings 3"
    // gives "1 Kings" and 3, while "1 Kings" stays whole because "Kings" is no number.
    if (space != std::string_view::npos && space + 1 < name.size() && space + 4 >= name.size() &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(space) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        for (char c : name.substr(space + 1)) chapter = chapter * 10 + (c - '0');
        name = name.substr(0, space);
    }
    for (int lang = 0; lang < 2; ++lang) {
        if (chapter > 0 && name == kPsalmWord[lang])
            return {kPsalms, static_cast<int16_t>(chapter), 0};
        for (int b = 0; b < kBookCount; ++b) {
            const std::string_view title = lang == 0 ? kEnglishBooks[b] : kSpanishBooks[b];
            if (name != title) continue;
            // A bare book name is a heading only for a single-chapter book: "Obadiah" gives
            // chapter 1, but "Genesis" alone is ordinary text.
            if (chapter == 0 && !IsSingleChapterBook(b)) return {};
            if (chapter == 0) chapter = 1;
            return {static_cast<int16_t>(b), static_cast<int16_t>(chapter), 0};
        }
    }
    return {};
}

// The number that opens a verse paragraph ("12 In the …"); 0 when it has none.
int LeadingVerseNumber(std::span<const uint8_t> bytes) {
    int n = 0;
    size_t i = 0;
    // Reads up to four digits so that a longer number is seen and refused rather than cut to
    // three. "12 In" gives 12; "1234 " and "12th" give 0.
    while (i < bytes.size() && i < 4 && bytes[i] >= '0' && bytes[i] <= '9') {
        n = n * 10 + (bytes[i] - '0');
        ++i;
    }
    if (i == 0 || i > 3 || i >= bytes.size() || bytes[i] != ' ') return 0;
    return n;
}

void AppendRefTail(std::string& out, const VerseRef& ref, bool withChapter) {
    if (withChapter) {
        out += std::to_string(ref.chapter);
        if (ref.verse > 0) out += ':';
    }
    if (ref.verse > 0) out += std::to_string(ref.verse);
}

void AppendRef(std::string& out, const VerseRef& ref, RefLanguage language, bool oneChapter) {
    // One psalm is cited in the singular, as its heading names it.
    if (ref.book == kPsalms && oneChapter) {
        out += kPsalmWord[language == RefLanguage::Spanish ? 1 : 0];
    } else {
        out += BookName(ref.book, language);
    }
    // A single-chapter book cited as a whole is just its name, "Obadiah"; with a verse the chapter
    // is written, "Obadiah 1:3".
    if (IsSingleChapterBook(ref.book) && ref.verse == 0) return;
    out += ' ';
    AppendRefTail(out, ref, true);
}

}  // namespace

std::string_view BookName(int book, RefLanguage language) {
    if (book < 0 || book >= kBookCount) return {};
    return language == RefLanguage::Spanish ? kSpanishBooks[book] : kEnglishBooks[book];
}

bool IsSingleChapterBook(int book) { return book == kObadiah; }

RefLanguage TextLanguageOf(int textIndex) {
    return TextLanguageCode(textIndex) == "es" ? RefLanguage::Spanish : RefLanguage::English;
}

std::string TextShortName(int textIndex) {
    const std::span<const TextEntry> texts = InstalledTexts();
    if (textIndex < 0 || static_cast<size_t>(textIndex) >= texts.size()) return {};
    std::string out(texts[static_cast<size_t>(textIndex)].id);
    for (char& c : out) {
        // Changes ASCII letters only; digits and other bytes of the id stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string FormatReference(const VerseRef& ref, RefLanguage language) {
    return FormatReference(VerseRange{ref, ref}, language);
}

std::string FormatReference(const VerseRange& range, RefLanguage language) {
    const VerseRef& a = range.first;
    const VerseRef& b = range.last;
    std::string out;
    if (!a.valid() || a.book >= kBookCount) return out;
    // An unusable or equal last end turns the range into a single reference, so no dash is
    // written.
    const bool whole = !b.valid() || b == a || b.book >= kBookCount;
    AppendRef(out, a, language, whole || (b.book == a.book && b.chapter == a.chapter));
    if (whole) return out;
    out += kEnDash;
    if (b.book != a.book) {
        AppendRef(out, b, language, true);
    } else {
        // The chapter is written again unless both ends are verses of one chapter.
        AppendRefTail(out, b, !(b.chapter == a.chapter && a.verse > 0 && b.verse > 0));
    }
    return out;
}

LessonVerses MapLessonVerses(std::span<const uint8_t> text) {
    LessonVerses map;
    VerseRef chapter;      // the last heading's chapter
    VerseRef current;      // the verse the last paragraph belonged to
    uint32_t pending = 0;  // start of paragraphs that belong to what comes next
    bool hasPending = false;
    // Lengthens the last run when the new piece touches it and has the same reference, so a
    // heading and its centred line, or a verse and its poetry lines, make one run.
    auto add = [&](uint32_t begin, uint32_t end, const VerseRef& ref) {
        if (!map.spans.empty() && map.spans.back().ref == ref && map.spans.back().end == begin) {
            map.spans.back().end = end;
        } else {
            map.spans.push_back({begin, end, ref});
        }
    };
    // Gives the waiting paragraphs to `ref` once it is known. It has to run before the add() of
    // the paragraph that settled them, or the runs would leave text order, which VerseAt's search
    // relies on.
    auto settle = [&](uint32_t upTo, const VerseRef& ref) {
        if (hasPending && pending < upTo) add(pending, upTo, ref);
        hasPending = false;
    };

    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        // The extra byte takes in the paragraph's terminator; the limit keeps the run inside the
        // text.
        const uint32_t end =
            std::min<uint32_t>(p.textOffset + p.textLength + 1, static_cast<uint32_t>(text.size()));
        const std::span<const uint8_t> bytes = text.subspan(p.textOffset, p.textLength);
        const bool rule = IsRuleStyle(p.style);
        const bool labelled = !rule && p.measure >= kMeasureLabelled;
        const int number = labelled ? LeadingVerseNumber(bytes) : 0;
        const VerseRef heading =
            !rule && (p.style & kStyleLarge) ? ParseHeading(bytes) : VerseRef{};
        if (heading.valid()) {
            // Both are set, so that lines after the heading count as verse 0 of the new chapter
            // and not as the previous chapter's last verse.
            chapter = current = heading;
            settle(p.offset, heading);
            add(p.offset, end, heading);
        } else if (number > 0 && chapter.valid()) {
            current = {chapter.book, chapter.chapter, static_cast<int16_t>(number)};
            settle(p.offset, current);
            // Once a paragraph is waiting, further unnumbered ones wait with it: a line after a
            // superscription belongs to the coming verse, not to the last one.
            add(p.offset, end, current);
        } else if (current.valid() && !hasPending &&
                   (labelled || (!rule && (p.style & kStyleAlignMask) == kStyleAlignCentre))) {
            // A further line of the verse, or the verse range under a heading.
            add(p.offset, end, current);
        } else if (!hasPending) {
            // A superscription, a speaker, a rule or the range line: the next verse's or heading's.
            pending = p.offset;
            hasPending = true;
        }
    }
    // What no verse followed stays with the last one (or with none at all).
    const uint32_t last = map.spans.empty() ? (hasPending ? pending : 0) : map.spans.back().end;
    // Counts the byte at the cursor too, so that the text's end byte falls in a run.
    const uint32_t tail = std::min<uint32_t>(walk.cursor() + 1, static_cast<uint32_t>(text.size()));
    if (hasPending || last < tail) {
        const uint32_t from = hasPending ? pending : last;
        if (from < tail) add(from, tail, current);
    }
    return map;
}

VerseRef VerseAt(const LessonVerses& verses, uint32_t offset) {
    // Finds the first run that ends after `offset`. With runs 0 to 10 and 10 to 25, offset 10
    // falls in the second, since an end is exclusive.
    const auto it = std::upper_bound(verses.spans.begin(), verses.spans.end(), offset,
                                     [](uint32_t o, const VerseSpan& s) { return o < s.end; });
    if (it == verses.spans.end() || offset < it->begin) return {};
    return it->ref;
}

// Returns the first run with this reference. The pointer goes into `verses.spans`, so it is good
// only while that vector lives and is not changed.
const VerseSpan* VerseSpanOf(const LessonVerses& verses, const VerseRef& ref) {
    for (const VerseSpan& s : verses.spans) {
        if (s.ref == ref) return &s;
    }
    return nullptr;
}
