// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The cycle's verses, the reference reader and the move to a verse.
#include "textview/verse_lookup.h"

#include <algorithm>
#include <cctype>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/translation.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/search.h"
#include "textview/text_window.h"
#include "textview/view_draw.h"

namespace {

// The short forms readers write, folded as ParseReference folds what is typed (lower case, no
// accents, spaces or periods); the full names of both languages and their unique beginnings
// are known besides.
struct Abbreviations {
    // Zero-based index, the same numbering that FindBook returns and that BookName and
    // CycleVerses::verses take.
    int book;
    const char* forms;  // space-separated
};
// FindBook compares these forms whole and before it looks at names, so a form listed here settles
// the book even if other names begin with it: "ez" gives 13 at once. A form with a capital, accent
// or period could not match, because only the typed side is folded.
constexpr Abbreviations kAbbreviations[] = {
    {0, "gn gen ge"},
    {1, "ex exo exod"},
    {2, "lv lev le"},
    {3, "nm nu num nb"},
    {4, "dt deut deu"},
    {5, "jos josh jsh"},
    {6, "jdg judg jg jue jc"},
    {7, "1s 1sa 1sam 1sm"},
    {8, "2s 2sa 2sam 2sm"},
    {9, "1k 1ki 1kg 1kgs 1r 1re 1rey"},
    {10, "2k 2ki 2kg 2kgs 2r 2re 2rey"},
    {11, "is isa"},
    {12, "jer jr"},
    {13, "ez eze ezk ezek"},
    {14, "hos os"},
    {15, "jl joe"},
    {16, "am"},
    {17, "ob obad abd"},
    {18, "jon jnh"},
    {19, "mi mic miq"},
    {20, "na nah"},
    {21, "hab hb"},
    {22, "zep zeph sof"},
    {23, "hag hg"},
    {24, "zec zech zac zc"},
    {25, "mal ml"},
    {26, "ps psa pss psalm sal sl salmo"},
    {27, "pr prv prov pro"},
    {28, "jb"},
    {29, "sg sos ss song songofsongs cant cnt ct"},
    {30, "ru rt rth"},
    {31, "lam la lm"},
    {32, "ec ecc eccl ecl qoh qo"},
    {33, "es est esth"},
    {34, "dn dan da"},
    {35, "ezr esd esdr"},
    {36, "ne neh"},
    {37, "1ch 1chr 1chron 1cr 1cro 1cron"},
    {38, "2ch 2chr 2chron 2cr 2cro 2cron"},
};

// One typed character folded: ASCII lower case, a Latin-1 letter without its accent, a dash for
// the en and em dashes, 0 for anything else outside ASCII. *size: the bytes it took.
char FoldCharacter(std::string_view s, size_t i, size_t* size) {
    // Unsigned, so that bytes from 0x80 up compare as large values and tolower gets an argument it
    // accepts.
    const auto b = static_cast<unsigned char>(s[i]);
    *size = 1;
    if (b < 0x80) return static_cast<char>(std::tolower(b));
    // The lead byte gives the length of the UTF-8 sequence. A stray continuation byte (0x80 to
    // 0xBF) counts as one byte and ends up as 0.
    size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is shortened, so the loop below does not read past
    // it and the caller's index stops at the size.
    if (i + n > s.size()) n = s.size() - i;
    *size = n;
    char32_t c = n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    // Each further byte adds six bits: for é, C3 A9, 3 << 6 | 0x29 gives 0xE9, which is entry 41
    // of the table below, 'e'.
    for (size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    // The figure dash (2012) and the minus sign (2212) count as dashes too, so a range pasted with
    // either one reads like a typed one.
    if (c == 0x2013 || c == 0x2014 || c == 0x2012 || c == 0x2212) return '-';
    if (c >= 0xC0 && c <= 0xFF) {
        // One entry per code point, 32 in each row. The multiplication and division signs sit
        // among the letters, so '*' and '/' hold their places and keep the later entries aligned.
        constexpr const char* kBase =  // U+00C0 to U+00FF
            "aaaaaaaceeeeiiiidnooooo*ouuuuyts"
            "aaaaaaaceeeeiiiidnooooo/ouuuuyty";
        const char f = kBase[c - 0xC0];
        return f == '*' || f == '/' ? 0 : f;
    }
    return 0;
}

// Keeps letters and digits only, so "1 Sam." becomes "1sam". The 0 that FoldCharacter gives for an
// unknown character is dropped here as well.
std::string Fold(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 0;
        const char c = FoldCharacter(s, i, &n);
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        i += n;
    }
    return out;
}

std::string Quoted(std::string_view s) { return "\u201C" + std::string(s) + "\u201D"; }

// What follows the part of `typed` read so far, [begin, at), which word and after what.
std::string Unreadable(std::string_view typed, size_t begin, size_t at) {
    // With "Genesis 12 x" and at = 11 this is "Genesis 12 ", trimmed below so that the closing
    // quote follows the 12 directly.
    std::string_view read = typed.substr(begin, at - begin);
    while (!read.empty() && read.back() == ' ') read.remove_suffix(1);
    return Fill8(Tr8("%1 after %2 cannot be read"), {Quoted(typed.substr(at)), Quoted(read)});
}

// The book a folded name stands for; -1 none, -2 more than one (*candidates names them).
int FindBook(const std::string& key, std::vector<int>* candidates) {
    for (const Abbreviations& a : kAbbreviations) {
        std::string_view forms = a.forms;
        while (!forms.empty()) {
            const size_t space = forms.find(' ');
            if (forms.substr(0, space) == key) return a.book;
            // The last form has no space after it; the empty view then ends the loop.
            forms = space == std::string_view::npos ? "" : forms.substr(space + 1);
        }
    }
    candidates->clear();
    for (int b = 0; b < kBookCount; ++b) {
        for (RefLanguage l : {RefLanguage::English, RefLanguage::Spanish}) {
            const std::string name = Fold(BookName(b, l));
            // A complete name wins over beginnings already collected, so a name that also begins a
            // longer one is not reported as ambiguous.
            if (name == key) return b;
            // A beginning of two letters or more after the book's number.
            const size_t letters =
                key.size() - (std::isdigit(static_cast<unsigned char>(key[0])) ? 1 : 0);
            // The leading digit does not count as a letter, so "1c" is too short to be a
            // beginning. The search in candidates keeps a book from being listed twice when its
            // English and Spanish names both match.
            if (letters >= 2 && name.compare(0, key.size(), key) == 0 &&
                std::find(candidates->begin(), candidates->end(), b) == candidates->end()) {
                candidates->push_back(b);
            }
        }
    }
    if (candidates->size() == 1) return (*candidates)[0];
    return candidates->empty() ? -1 : -2;
}

// A read position over the typed text. i is a byte offset that Take moves by whole characters, so
// the messages can cut the original text at it.
struct Scanner {
    std::string_view s;
    size_t i = 0;
    void SkipSpaces() {
        while (i < s.size() && s[i] == ' ') ++i;
    }
    bool Digit() const { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }
    // Capping at 9999 prevents overflow and lets the value fit the int16_t fields of VerseRef,
    // while all the digits are still consumed. Without a digit it returns 0, so readPlace tests
    // Digit first.
    int Number() {
        int n = 0;
        while (Digit()) {
            n = std::min(n * 10 + (s[i] - '0'), 9999);
            ++i;
        }
        return n;
    }
    // Gives 0 at the end of the text and also for a character that does not fold; only comparing i
    // with the size tells the two apart.
    char Peek() const {
        size_t n = 0;
        return i < s.size() ? FoldCharacter(s, i, &n) : '\0';
    }
    // Must not be called at the end of the text, since FoldCharacter reads the byte at i.
    void Take() {
        size_t n = 0;
        FoldCharacter(s, i, &n);
        i += n;
    }
};

// The cast turns a negative book into a huge index, which gives 0 chapters like any other book out
// of range.
int ChapterCount(const CycleVerses& cycle, int book) {
    return static_cast<size_t>(book) < cycle.verses.size()
               ? static_cast<int>(cycle.verses[static_cast<size_t>(book)].size())
               : 0;
}

// Chapters count from 1 but are stored from 0; a chapter outside the book has 0 verses.
int VerseCount(const CycleVerses& cycle, int book, int chapter) {
    if (chapter < 1 || chapter > ChapterCount(cycle, book)) return 0;
    return cycle.verses[static_cast<size_t>(book)][static_cast<size_t>(chapter - 1)];
}

// An empty string when `ref` is in the cycle, else what is wrong with it.
std::string CheckRef(const CycleVerses& cycle, const VerseRef& ref, RefLanguage language) {
    const int chapters = ChapterCount(cycle, ref.book);
    if (ref.chapter < 1 || ref.chapter > chapters) {
        return Fill8(Tr8(chapters == 1 ? "%1 has %2 chapter" : "%1 has %2 chapters"),
                     {BookName(ref.book, language), std::to_string(chapters)});
    }
    const int verses = VerseCount(cycle, ref.book, ref.chapter);
    // Verse 0 stands for the whole chapter and passes.
    if (ref.verse > verses) {
        return Fill8(Tr8(verses == 1 ? "%1 has %2 verse" : "%1 has %2 verses"),
                     {FormatReference(VerseRef{ref.book, ref.chapter, 0}, language),
                      std::to_string(verses)});
    }
    return {};
}

}  // namespace

// Loads the lessons of a whole cycle once and notes two things: the highest verse number seen in
// each chapter, against which ParseReference checks, and the first and last verse of each lesson,
// by which GoToVerse finds the day.
CycleVerses ReadCycleVerses(FixedDay today) {
    CycleVerses out;
    out.verses.resize(kBookCount);
    StudyCycle cycle = CycleOfDay(today);
    // A cycle of a kind this edition lacks: the next it carries.
    for (int k = 0; k < 19 && !EditionCarriesCycle(IsLeapCycleDate(FixedToHebrew(cycle.first)));
         ++k) {
        // Steps to the first day after this cycle. After 19 steps the search ends and the cycle
        // reached is used as it is.
        cycle = CycleOfDay(cycle.first + cycle.length);
    }
    LessonId previous = 0;
    for (FixedDay f = cycle.first; f < cycle.first + cycle.length; ++f) {
        const LessonId id = ScheduleLessonId(FixedToHebrew(f));
        // Consecutive days that share a lesson are read once, and the lesson keeps the first of
        // those days. Since previous is set before loading, a lesson that fails to load is not
        // tried again the next day.
        if (id == previous) continue;
        previous = id;
        const LessonText text = LoadLesson(id);
        if (!text) continue;
        const LessonVerses map = MapLessonVerses(text.span());
        CycleVerses::Lesson lesson{f, id, {}, {}};
        for (const VerseSpan& s : map.spans) {
            if (!s.ref.valid() || s.ref.verse == 0) continue;
            // The first verse is set once and the last is overwritten by each span, so both follow
            // the order of the text.
            if (!lesson.first.valid()) lesson.first = s.ref;
            lesson.last = s.ref;
            std::vector<int16_t>& chapters = out.verses[static_cast<size_t>(s.ref.book)];
            if (chapters.size() < static_cast<size_t>(s.ref.chapter)) {
                chapters.resize(static_cast<size_t>(s.ref.chapter), 0);
            }
            int16_t& count = chapters[static_cast<size_t>(s.ref.chapter - 1)];
            // A chapter may be split between lessons: verses 1 to 9 in one and 10 to 20 in the
            // next leave 20 here.
            count = std::max(count, s.ref.verse);
        }
        // A lesson without verses is left out, so LessonOfVerse compares only with valid ends.
        if (lesson.first.valid()) out.lessons.push_back(lesson);
    }
    return out;
}

// A whole chapter is looked up by its verse 1, and the first lesson whose span holds it wins. The
// pointer refers into cycle.lessons and lasts only as long as that vector is left unchanged.
const CycleVerses::Lesson* LessonOfVerse(const CycleVerses& cycle, const VerseRef& ref) {
    VerseRef v = ref;
    if (v.verse == 0) v.verse = 1;
    for (const CycleVerses::Lesson& l : cycle.lessons) {
        if (l.first <= v && v <= l.last) return &l;
    }
    return nullptr;
}

// Reads a book, an optional place and an optional end after a dash, then checks both ends against
// the cycle. Each failure returns early with a message; ok and range are set only at the end.
ReadReference ParseReference(std::string_view typed, const CycleVerses& cycle,
                             RefLanguage language) {
    ReadReference r;
    Scanner sc{typed};
    sc.SkipSpaces();
    if (sc.i >= typed.size()) {
        r.message = Tr8("Type a reference, such as Genesis 12:10 or Psalm 23");
        return r;
    }
    // The book: a number, then words of letters (spaces and periods between them).
    const size_t nameBegin = sc.i;
    std::string key;
    if (sc.Digit()) {
        key += static_cast<char>(sc.s[sc.i++]);
        if (sc.Digit()) {
            r.message = Fill8(Tr8("%1 names no book"), {Quoted(typed.substr(nameBegin))});
            return r;
        }
    } else {
        // Roman numbers before a name: "I Kings", "II Sam.".
        size_t j = sc.i, ones = 0;
        while (j < typed.size() && (typed[j] == 'i' || typed[j] == 'I') && ones < 3) ++j, ++ones;
        // The space or period is required so that the first letter of "Isaiah" is not taken for a
        // number. "II Sam." puts "2" in key, and the loop below completes it to "2sam".
        if (ones >= 1 && ones <= 2 && j < typed.size() && (typed[j] == ' ' || typed[j] == '.')) {
            key += static_cast<char>('0' + ones);
            sc.i = j;
        }
    }
    // End of the last word read, without the spaces and periods after it; the messages quote the
    // name up to here.
    size_t nameEnd = sc.i;
    for (;;) {
        while (sc.i < typed.size() && (sc.Peek() == ' ' || sc.Peek() == '.')) sc.Take();
        if (!std::isalpha(static_cast<unsigned char>(sc.Peek()))) break;
        while (std::isalpha(static_cast<unsigned char>(sc.Peek()))) {
            key += sc.Peek();
            sc.Take();
        }
        nameEnd = sc.i;
    }
    const std::string_view word = typed.substr(nameBegin, nameEnd - nameBegin);
    // A number with no name after it, as in "3:16", leaves key ending in a digit.
    if (key.empty() || !std::isalpha(static_cast<unsigned char>(key.back()))) {
        r.message = Fill8(Tr8("%1 names no book"), {Quoted(typed.substr(nameBegin))});
        return r;
    }
    std::vector<int> candidates;
    const int book = FindBook(key, &candidates);
    if (book == -1) {
        r.message = Fill8(Tr8("%1 is not the name of a book in this text"), {Quoted(word)});
        return r;
    }
    if (book == -2) {
        std::string names;
        for (size_t k = 0; k < candidates.size(); ++k) {
            if (k > 0) names += k + 1 == candidates.size() ? Tr8(" or ") : ", ";
            names += BookName(candidates[k], language);
        }
        r.message = Fill8(Tr8("%1 could be %2; type more of the name"), {Quoted(word), names});
        return r;
    }

    // Chapter and verse: "12", "12:10", "12,10", "12.10", then perhaps "-13", "-13:2".
    auto readPlace = [&](VerseRef* ref, bool afterDash, bool sameChapterVerse) -> bool {
        sc.SkipSpaces();
        if (!sc.Digit()) return false;
        int a = sc.Number();
        int b = 0;
        // Just after the first number. Going back here when no verse follows makes "Genesis 12:x"
        // report ":x" as the unreadable part.
        const size_t mark = sc.i;
        sc.SkipSpaces();
        const char sep = sc.Peek();
        if (sep == ':' || sep == ',' || sep == '.') {
            sc.Take();
            sc.SkipSpaces();
            if (!sc.Digit()) {
                sc.i = mark;
                return false;
            }
            b = sc.Number();
        } else {
            sc.i = mark;
        }
        ref->book = static_cast<int16_t>(book);
        // After "12:10", "-13" is a verse of the same chapter, giving 12:13, while "-13:2" brings
        // its own chapter.
        if (b > 0 || (afterDash && sameChapterVerse)) {
            ref->chapter = static_cast<int16_t>(b > 0 ? a : ref->chapter);
            ref->verse = static_cast<int16_t>(b > 0 ? b : a);
        } else if (IsSingleChapterBook(book) && a > 1) {
            // In a book of one chapter a lone number above 1 must be a verse: "Obadiah 5" is 1:5,
            // but "Obadiah 1" is the chapter.
            ref->chapter = 1;
            ref->verse = static_cast<int16_t>(a);
        } else {
            ref->chapter = static_cast<int16_t>(a);
            ref->verse = 0;
        }
        return true;
    };
    // A book name alone means its whole first chapter.
    VerseRef first{static_cast<int16_t>(book), 1, 0};
    sc.SkipSpaces();
    if (sc.i < typed.size() && !readPlace(&first, false, false)) {
        r.message = Unreadable(typed, nameBegin, sc.i);
        return r;
    }
    // Without a dash the range begins and ends at the same place.
    VerseRef last = first;
    sc.SkipSpaces();
    if (sc.Peek() == '-') {
        sc.Take();
        last.chapter = first.chapter;
        if (!readPlace(&last, true, first.verse > 0)) {
            r.message = Fill8(Tr8("the range %1 has no end"), {Quoted(typed.substr(nameBegin))});
            return r;
        }
    }
    sc.SkipSpaces();
    if (sc.i < typed.size()) {
        r.message = Unreadable(typed, nameBegin, sc.i);
        return r;
    }
    for (const VerseRef* ref : {&first, &last}) {
        std::string problem = CheckRef(cycle, *ref, language);
        if (!problem.empty()) {
            r.message = std::move(problem);
            return r;
        }
    }
    // Reached by "Genesis 12:10-5", where both ends exist but 12:5 comes before 12:10.
    if (last < first) {
        r.message = Fill8(Tr8("%1 ends before it begins"),
                          {FormatReference(VerseRange{first, last}, language)});
        return r;
    }
    r.ok = true;
    r.range = {first, last};
    return r;
}

// Moves to the lesson's day, scrolls to the first verse and marks the range. It can return false
// after the day has already changed, when the verse is not found in the text shown.
bool GoToVerse(WindowHost& window, const CycleVerses& cycle, const VerseRange& range) {
    const CycleVerses::Lesson* lesson = LessonOfVerse(cycle, range.first);
    if (!lesson) return false;
    GoToDay(window, lesson->day);
    LessonView* view = gLessonView.get();
    // GoToDay reports nothing here, so the day and the view are checked before the new text is
    // used.
    if (gCurrentDay.fixedDay != lesson->day || !view || !view->text) return false;
    const LessonVerses map = MapLessonVerses(view->text.span());
    const VerseSpan* from = VerseSpanOf(map, range.first);
    if (!from) return false;
    // The mark runs to the range's last verse, or to the lesson's end when it goes on the next day.
    const VerseSpan* to = VerseSpanOf(map, range.last);
    if (range.last.verse == 0) {
        // A whole chapter: to its last verse in this lesson.
        to = nullptr;
        // The loop runs on after a match, so the chapter's last span remains.
        for (const VerseSpan& s : map.spans) {
            if (s.ref.book == range.last.book && s.ref.chapter == range.last.chapter) to = &s;
        }
    }
    // from was found in this map, so spans is not empty.
    if (!to || to->end < from->end) to = &map.spans.back();
    const uint32_t markBegin = from->begin + 2;
    // Keeps the mark from ending before it begins: a span from 100 to 102 would give 102 and 101,
    // and becomes 102 and 102.
    const uint32_t markEnd = std::max(markBegin, to->end - 1);
    // A verse near the end of the lesson cannot be put at the top; the last full page is shown
    // instead.
    view->topRow = std::min(RowOfOffset(*view, static_cast<uint16_t>(markBegin)), view->maxTopRow);
    RepaintAll(&window);
    // Set after the full repaint, which still draws the previous mark; the DrawView below then
    // redraws just the text with the new one.
    view->markStart = static_cast<uint16_t>(markBegin);
    view->markEnd = static_cast<uint16_t>(markEnd);
    DrawView(view, Background::Erase);
    return true;
}
