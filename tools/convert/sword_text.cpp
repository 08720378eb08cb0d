// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Reading diatheke's OSIS output into verses and blocks of Windows-1252 text.
#include "tools/convert/sword_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <tuple>

#include "platform/windows1252.h"
#include "tools/pack/edition_source.h"

namespace {

using enum Division;
using enum BookGroup;

// A row's position is the book number used throughout: FindKey returns it, ReadSwordText groups by
// it and AlignVerses sorts by it. Moving a row therefore changes the order of the edition, and the
// title tables below must be moved in step.
constexpr Book kBooks[] = {
    {"Genesis", "Genesis", "Genesis", Torah, None},
    {"Exodus", "Exodus", "Exodus", Torah, None},
    {"Leviticus", "Leviticus", "Leviticus", Torah, None},
    {"Numbers", "Numbers", "Numbers", Torah, None},
    {"Deuteronomy", "Deuteronomy", "Deuteronomy", Torah, None},
    {"Joshua", "Joshua", "Joshua", Prophets, FormerProphets},
    {"Judges", "Judges", "Judges", Prophets, FormerProphets},
    {"I Samuel", "1 Samuel", "1 Samuel", Prophets, FormerProphets},
    {"II Samuel", "2 Samuel", "2 Samuel", Prophets, FormerProphets},
    {"I Kings", "1 Kings", "1 Kings", Prophets, FormerProphets},
    {"II Kings", "2 Kings", "2 Kings", Prophets, FormerProphets},
    {"Isaiah", "Isaiah", "Isaiah", Prophets, LatterProphets},
    {"Jeremiah", "Jeremiah", "Jeremiah", Prophets, LatterProphets},
    {"Ezekiel", "Ezekiel", "Ezekiel", Prophets, LatterProphets},
    {"Hosea", "Hosea", "Hosea", Prophets, TheTwelve},
    {"Joel", "Joel", "Joel", Prophets, TheTwelve},
    {"Amos", "Amos", "Amos", Prophets, TheTwelve},
    {"Obadiah", "Obadiah", "Obadiah", Prophets, TheTwelve},
    {"Jonah", "Jonah", "Jonah", Prophets, TheTwelve},
    {"Micah", "Micah", "Micah", Prophets, TheTwelve},
    {"Nahum", "Nahum", "Nahum", Prophets, TheTwelve},
    {"Habakkuk", "Habakkuk", "Habakkuk", Prophets, TheTwelve},
    {"Zephaniah", "Zephaniah", "Zephaniah", Prophets, TheTwelve},
    {"Haggai", "Haggai", "Haggai", Prophets, TheTwelve},
    {"Zechariah", "Zechariah", "Zechariah", Prophets, TheTwelve},
    {"Malachi", "Malachi", "Malachi", Prophets, TheTwelve},
    {"Psalms", "Psalms", "Psalm", Writings, None},
    {"Proverbs", "Proverbs", "Proverbs", Writings, None},
    {"Job", "Job", "Job", Writings, None},
    {"Song of Solomon", "Song of Solomon", "Song of Solomon", Writings, FiveScrolls},
    {"Ruth", "Ruth", "Ruth", Writings, FiveScrolls},
    {"Lamentations", "Lamentations", "Lamentations", Writings, FiveScrolls},
    {"Ecclesiastes", "Ecclesiastes", "Ecclesiastes", Writings, FiveScrolls},
    {"Esther", "Esther", "Esther", Writings, FiveScrolls},
    {"Daniel", "Daniel", "Daniel", Writings, None},
    {"Ezra", "Ezra", "Ezra", Writings, None},
    {"Nehemiah", "Nehemiah", "Nehemiah", Writings, None},
    {"I Chronicles", "1 Chronicles", "1 Chronicles", Writings, None},
    {"II Chronicles", "2 Chronicles", "2 Chronicles", Writings, None},
};

constexpr std::string_view kEnglishTitles[] = {
    "Genesis",   "Exodus",       "Leviticus",    "Numbers",  "Deuteronomy", "Joshua",
    "Judges",    "1 Samuel",     "2 Samuel",     "1 Kings",  "2 Kings",     "Isaiah",
    "Jeremiah",  "Ezekiel",      "Hosea",        "Joel",     "Amos",        "Obadiah",
    "Jonah",     "Micah",        "Nahum",        "Habakkuk", "Zephaniah",   "Haggai",
    "Zechariah", "Malachi",      "Psalms",       "Proverbs", "Job",         "Song of Solomon",
    "Ruth",      "Lamentations", "Ecclesiastes", "Esther",   "Daniel",      "Ezra",
    "Nehemiah",  "1 Chronicles", "2 Chronicles",
};
constexpr std::string_view kEnglishDivisions[] = {"Torah", "Prophets", "Writings"};
constexpr std::string_view kEnglishGroups[] = {"", "Former Prophets", "Latter Prophets",
                                               "The Twelve", "Five Scrolls"};
// The names of the Reina-Valera's own title pages; "Cantares" keeps the longest index label
// ("Cantares 8:14\x96Isa\xEDas 66:24") short.
constexpr std::string_view kSpanishTitles[] = {
    "G\351nesis",  "\311xodo",      "Lev\355tico",    "N\372meros", "Deuteronomio", "Josu\351",
    "Jueces",      "1 Samuel",      "2 Samuel",       "1 Reyes",    "2 Reyes",      "Isa\355as",
    "Jerem\355as", "Ezequiel",      "Oseas",          "Joel",       "Am\363s",      "Abd\355as",
    "Jon\341s",    "Miqueas",       "Nahum",          "Habacuc",    "Sofon\355as",  "Hageo",
    "Zacar\355as", "Malaqu\355as",  "Salmos",         "Proverbios", "Job",          "Cantares",
    "Rut",         "Lamentaciones", "Eclesiast\351s", "Ester",      "Daniel",       "Esdras",
    "Nehem\355as", "1 Cr\363nicas", "2 Cr\363nicas",
};
constexpr std::string_view kSpanishDivisions[] = {"La Ley", "Los Profetas", "Los Escritos"};
constexpr std::string_view kSpanishGroups[] = {"", "Profetas anteriores", "Profetas posteriores",
                                               "Los Doce", "Los cinco rollos"};

constexpr TextLanguage kEnglish{kEnglishTitles, "Psalm", kEnglishDivisions,
                                kEnglishGroups, "Verse", "Verses"};
// Octal escapes end after three digits, so the \355 here is one byte followed by "culo". A
// hexadecimal escape would swallow the c as a further digit.
constexpr TextLanguage kSpanish{kSpanishTitles, "Salmo",        kSpanishDivisions,
                                kSpanishGroups, "Vers\355culo", "Vers\355culos"};
// This catches a missing or extra title, but not two that are swapped: the order still has to be
// kept by hand.
static_assert(std::size(kEnglishTitles) == std::size(kBooks) &&
              std::size(kSpanishTitles) == std::size(kBooks));

// Characters without a Windows-1252 byte that still have a fair spelling.
struct Spelling {
    uint32_t codePoint;
    std::string_view text;
};
// ToCp1252 searches this table after the direct conversion has failed. The no-break space is
// listed although it has a byte of its own, because ToCp1252 sends it here to become a plain space
// that Tidy can collapse.
constexpr Spelling kSpellings[] = {
    {0x00A0, " "},      {0x2002, " "},     {0x2003, " "},      {0x2009, " "},
    {0x200A, " "},      {0x202F, " "},     {0x2010, "-"},      {0x2011, "-"},
    {0x2012, "-"},      {0x2212, "-"},     {0x2015, "\x97"},   {0x2032, "'"},
    {0x2033, "\""},     {0x05D0, "Aleph"}, {0x05D1, "Beth"},   {0x05D2, "Gimel"},
    {0x05D3, "Daleth"}, {0x05D4, "He"},    {0x05D5, "Vav"},    {0x05D6, "Zayin"},
    {0x05D7, "Heth"},   {0x05D8, "Teth"},  {0x05D9, "Yodh"},   {0x05DB, "Kaph"},
    {0x05DC, "Lamedh"}, {0x05DE, "Mem"},   {0x05E0, "Nun"},    {0x05E1, "Samekh"},
    {0x05E2, "Ayin"},   {0x05E4, "Pe"},    {0x05E6, "Tsadhe"}, {0x05E7, "Qoph"},
    {0x05E8, "Resh"},   {0x05E9, "Shin"},  {0x05EA, "Tav"},
};

// Decodes one UTF-8 sequence at s[i]; returns its length (1 for a stray byte, U+FFFD).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t* out) {
    const uint8_t c = static_cast<uint8_t>(s[i]);
    // The lead byte tells the length. A continuation byte in this place, or a byte of 0xF8 and
    // above, gives 0 and is treated as stray.
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len == 0 || i + len > s.size()) {
        *out = 0xFFFD;
        return 1;
    }
    // Keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the mask 0x1F, which
    // leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    uint32_t u = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        const uint8_t cc = static_cast<uint8_t>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            *out = 0xFFFD;
            // Only the lead byte is consumed, so decoding resumes at the byte that broke the
            // sequence and a good character there isn't lost.
            return 1;
        }
        u = (u << 6) | (cc & 0x3F);
    }
    *out = u;
    return len;
}

// The result is still UTF-8, since ToCp1252 decodes it later. Whatever isn't a known entity keeps
// its ampersand, and the characters after it are copied as ordinary text.
std::string DecodeEntities(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        const size_t semi = s.find(';', i);
        // A name has at most nine characters, which keeps a bare ampersand from pairing with a
        // semicolon further on in the sentence.
        if (semi == std::string_view::npos || semi - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string_view name = s.substr(i + 1, semi - i - 1);
        uint32_t u = 0;
        if (name == "amp") u = '&';
        else if (name == "lt") u = '<';
        else if (name == "gt") u = '>';
        else if (name == "quot") u = '"';
        else if (name == "apos") u = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            // For "&#x2019;" the digits "2019" are read in base 16, and the branches below write
            // the value as E2 80 99. Text that is no number gives 0.
            u = static_cast<uint32_t>(std::strtoul(std::string(name.substr(hex ? 2 : 1)).c_str(),
                                                   nullptr, hex ? 16 : 10));
        }
        // Zero stands for an unknown name as well as an unreadable number; values above 0x10FFFF
        // lie outside Unicode.
        if (u == 0 || u > 0x10FFFF) {
            out.push_back('&');
            continue;
        }
        if (u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
        // Continues after the semicolon, so the output is never decoded twice: "&amp;lt;" becomes
        // "&lt;" and stays that way.
        i = semi;
    }
    return out;
}

// Expects the whole tag with its brackets. "<w>", "</w>" and "<w/>" all give "w", so callers tell
// the forms apart with IsClosing and IsEmptyElement.
std::string_view TagName(std::string_view tag) {
    size_t i = 1;
    if (i < tag.size() && tag[i] == '/') ++i;
    size_t j = i;
    while (j < tag.size() && tag[j] != ' ' && tag[j] != '>' && tag[j] != '/') ++j;
    return tag.substr(i, j - i);
}

// Returns a view into the tag. An absent attribute and an empty value look the same, so callers
// can only ask whether there is a value.
std::string_view Attribute(std::string_view tag, std::string_view name) {
    size_t at = 0;
    while ((at = tag.find(name, at)) != std::string_view::npos) {
        // The space before the name keeps a search from matching the tail of a longer attribute,
        // as "ID" would inside "sID".
        const bool bounded = at > 0 && tag[at - 1] == ' ';
        if (bounded && at + name.size() + 1 < tag.size() && tag[at + name.size()] == '=' &&
            tag[at + name.size() + 1] == '"') {
            const size_t start = at + name.size() + 2;
            const size_t end = tag.find('"', start);
            if (end == std::string_view::npos) return {};
            return tag.substr(start, end - start);
        }
        at += name.size();
    }
    return {};
}

bool IsClosing(std::string_view tag) { return tag.size() > 1 && tag[1] == '/'; }
// Relies on the tag ending in '>', as Run passes it: the slash of "<lb/>" is then the last
// character but one.
bool IsEmptyElement(std::string_view tag) { return tag.size() > 2 && tag[tag.size() - 2] == '/'; }

// Collapses runs of spaces and trims both ends.
std::string Tidy(std::string_view s) {
    std::string out;
    for (char c : s) {
        // One test covers leading spaces and runs. Only the space character matters, because
        // ToCp1252 has already turned tabs and line ends into spaces.
        if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
        out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// Drops markers of the module's source format left in its text ("\\nd " before a divine name).
std::string DropMarkers(std::string s) {
    size_t at = 0;
    while ((at = s.find('\\', at)) != std::string::npos) {
        size_t end = at + 1;
        while (end < s.size() && s[end] >= 'a' && s[end] <= 'z') ++end;
        // A backslash with no lowercase letter after it is kept as text, and the search has to
        // step past it or it would find the same one forever.
        if (end == at + 1) {
            ++at;
            continue;
        }
        if (end < s.size() && s[end] == '*') ++end;
        if (end < s.size() && s[end] == ' ') ++end;
        s.erase(at, end - at);
    }
    return s;
}

// Builds the blocks of a single verse. Text gathers in pending until a tag ends the block, and
// Flush stores it under the current mode. ReadSwordText makes a new parser for each verse, so no
// mode or depth carries over. The verse and the counter belong to the caller and must outlive the
// parser.
struct VerseParser {
    VerseParser(Verse* v, int* droppedCount) : verse(v), dropped(droppedCount) {}

    Verse* verse;
    int* dropped;
    BlockKind mode = BlockKind::Prose;
    BlockKind outer = BlockKind::Prose;  // the mode to return to after a title or speaker
    std::string pending;                 // UTF-8 text of the block under way
    bool emitted = false;                // a block has been added
    int skipDepth = 0;                   // inside a note
    int nameDepth = 0;                   // inside a divine name
    bool nameInWord = false;             // the divine name is a word of the module's own case

    // The block is converted as a whole, so spaces on either side of an inline tag collapse too.
    // Blocks without words are skipped, which lets tags follow one another without leaving empty
    // blocks behind.
    void Flush() {
        std::string text = Tidy(ToCp1252(pending, dropped));
        pending.clear();
        if (text.empty()) return;
        verse->blocks.push_back(VerseBlock{mode, std::move(text)});
        emitted = true;
    }

    void Switch(BlockKind to) {
        // The flush comes first because the waiting text belongs to the old mode.
        Flush();
        mode = to;
    }

    void StartParagraph() {
        Flush();
        // Only a paragraph that opens before the verse's first block marks the verse itself; a
        // later one just ends the block under way.
        if (!emitted) verse->paragraphStart = true;
    }

    // The order of the tests matters: notes come first so that their depth is kept even while all
    // other tags inside them are ignored. `following` is the markup after the tag, needed to see
    // whether two words touch.
    void Tag(std::string_view tag, std::string_view following) {
        const std::string_view name = TagName(tag);
        const bool closing = IsClosing(tag), empty = IsEmptyElement(tag);
        if (name == "note") {
            if (!closing && !empty) ++skipDepth;
            // A closing tag without an opening one leaves the depth at 0; a negative depth would
            // make Run skip the rest of the verse.
            if (closing && skipDepth > 0) --skipDepth;
            return;
        }
        if (skipDepth > 0) return;
        if (name == "divineName") {
            if (!empty) nameDepth += closing ? (nameDepth > 0 ? -1 : 0) : 1;
            // Reset when the outermost name ends, so that the next divine name is judged afresh.
            if (nameDepth == 0) nameInWord = false;
            return;
        }
        if (name == "w") {
            if (!closing && nameDepth > 0) nameInWord = true;
            // The module joins some words with no space between them: "God</w><w>created",
            // "Yahweh,<w>Yahweh".
            if (closing && following.starts_with("<w")) {
                // The opening tag that follows then finds a space at the end of pending and adds
                // none. A surplus space would do no harm, as Tidy collapses it.
                pending.push_back(' ');
            } else if (!closing && !pending.empty()) {
                const char last = pending.back();
                // Tests the last byte only. The final byte of a typographic quote is no letter in
                // the default C locale, so a word right after an opening quote stays attached to
                // it.
                if (std::isalnum(static_cast<unsigned char>(last)) ||
                    std::string_view(",;:.!?").find(last) != std::string_view::npos) {
                    pending.push_back(' ');
                }
            }
            return;
        }
        if (name == "title" || name == "speaker") {
            if (closing) {
                Switch(outer);
            } else if (!empty) {
                const BlockKind kind = name == "title" ? BlockKind::Title : BlockKind::Speaker;
                // Text before the title is stored under its own mode first; only then is that mode
                // kept in outer for the closing tag to restore.
                Flush();
                outer = mode;
                mode = kind;
            }
            return;
        }
        // Line and paragraph tags within a title or speaker are ignored, so its text stays one
        // block.
        if (mode == BlockKind::Title || mode == BlockKind::Speaker) return;
        if (name == "l") {
            // OSIS marks a line either as a container or with a pair of empty elements carrying
            // sID and eID. Both kinds of start come here, both kinds of end go to the else branch.
            if (!Attribute(tag, "sID").empty() || (!closing && !empty)) {
                Switch(Attribute(tag, "level") == "2" ? BlockKind::Line2 : BlockKind::Line1);
            } else {
                // diatheke drops the preverse of a book's first verse, and with it the start
                // of its first line: text that a line end closes was that line.
                if (mode == BlockKind::Prose) {
                    // The mode is changed without a flush, so the text already waiting takes the
                    // line's kind when Switch stores it.
                    mode = Attribute(tag, "level") == "2" ? BlockKind::Line2 : BlockKind::Line1;
                }
                Switch(BlockKind::Prose);
            }
        } else if (name == "lg") {
            if (!Attribute(tag, "sID").empty() || (!closing && !empty)) StartParagraph();
        } else if (name == "div" && Attribute(tag, "type") == "x-p") {
            if (!Attribute(tag, "sID").empty()) StartParagraph();
        } else if (name == "lb") {
            // The mode stays, so the text after the break becomes a new block of the same kind.
            Flush();
        } else if (name == "item") {
            Switch(closing ? BlockKind::Prose : BlockKind::Item);
        } else if (name == "list") {
            Switch(BlockKind::Prose);
        }
    }

    void Run(std::string_view markup) {
        size_t i = 0;
        while (i < markup.size()) {
            if (markup[i] == '<') {
                const size_t end = markup.find('>', i);
                // A tag that never closes ends the parsing; the text gathered before it is still
                // stored by the last Switch.
                if (end == std::string_view::npos) break;
                Tag(markup.substr(i, end - i + 1), markup.substr(end + 1));
                i = end + 1;
                continue;
            }
            size_t next = markup.find('<', i);
            if (next == std::string_view::npos) next = markup.size();
            if (skipDepth == 0) {
                // Entities are decoded only after the markup has been split at '<', so an escaped
                // "&lt;" can't be taken for a tag.
                std::string words = DropMarkers(DecodeEntities(markup.substr(i, next - i)));
                // A divine name outside a word is set in small capitals ("Lord" for LORD), as
                // the module's own plain rendering shows; an ending after an apostrophe keeps
                // its case ("LORD\xE2\x80\x99s").
                if (nameDepth > 0 && !nameInWord) {
                    bool ending = false;
                    for (size_t k = 0; k < words.size(); ++k) {
                        char& c = words[k];
                        if (c == ' ') ending = false;
                        // The apostrophe may be the ASCII one or the three UTF-8 bytes of U+2019.
                        // "Lord's" becomes "LORD's": capitals up to the apostrophe, then unchanged
                        // until the next space.
                        if (c == '\'' || words.compare(k, 3, "\xE2\x80\x99") == 0) ending = true;
                        if (!ending && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
                    }
                }
                pending += words;
            }
            i = next;
        }
        // Stores the last block, since no tag needs to follow it.
        Switch(BlockKind::Prose);
    }
};

// Finds "Name C:V: " outside tags; returns the book index and sets the key's span.
int FindKey(std::string_view line, size_t* keyStart, size_t* textStart, int* chapter, int* verse) {
    bool inTag = false;
    for (size_t p = 0; p < line.size(); ++p) {
        const char c = line[p];
        if (c == '<') inTag = true;
        if (inTag) {
            if (c == '>') inTag = false;
            continue;
        }
        for (size_t b = 0; b < std::size(kBooks); ++b) {
            const std::string_view name = kBooks[b].swordName;
            if (line.compare(p, name.size(), name) != 0) continue;
            size_t q = p + name.size();
            if (q >= line.size() || line[q] != ' ') continue;
            ++q;
            int numbers[2] = {0, 0};
            bool ok = true;
            for (int k = 0; k < 2 && ok; ++k) {
                const size_t digits = q;
                // Four digits at most keep the number far from overflow. A fifth digit fails the
                // test for the colon below.
                while (q < line.size() && line[q] >= '0' && line[q] <= '9' && q - digits < 4) {
                    numbers[k] = numbers[k] * 10 + (line[q] - '0');
                    ++q;
                }
                ok = q > digits && q < line.size() && line[q] == ':';
                ++q;
            }
            // The second colon must be followed by a space or the end of the line. A reference
            // within a sentence, such as "Genesis 1:2 says", lacks that colon and is passed over.
            if (!ok || q > line.size() || (q < line.size() && line[q] != ' ')) continue;
            *keyStart = p;
            *textStart = std::min(q + 1, line.size());
            *chapter = numbers[0];
            *verse = numbers[1];
            return static_cast<int>(b);
        }
    }
    return -1;
}

}  // namespace

std::span<const Book> HebrewBooks() { return kBooks; }

const TextLanguage& EnglishLanguage() { return kEnglish; }
const TextLanguage& SpanishLanguage() { return kSpanish; }

// The names are matched exactly; null tells the caller that the language is unknown.
const TextLanguage* FindLanguage(std::string_view name) {
    if (name == "en") return &kEnglish;
    if (name == "es") return &kSpanish;
    return nullptr;
}

// The result has the keys of `plan` and no others, in the same order, whatever numbering the text
// uses. `plan` must not be empty when there is text to place; main makes sure of that.
std::vector<Verse> AlignVerses(std::span<const Verse> plan, std::vector<Verse> text,
                               AlignStats* stats) {
    auto before = [](const Verse& a, const Verse& b) {
        return std::tie(a.book, a.chapter, a.verse) < std::tie(b.book, b.chapter, b.verse);
    };
    // Both lists are in book order; a verse of the text goes to the last key of `plan` at or
    // before its own.
    std::stable_sort(text.begin(), text.end(), before);
    std::vector<Verse> out;
    out.reserve(plan.size());
    for (const Verse& key : plan) out.push_back(Verse{key.book, key.chapter, key.verse, false, {}});
    // Never moves back, which suffices because both lists ascend. If the plan has 3:2 and then
    // 4:1, a verse 3:3 of the text stops at 3:2, is added there and counts as moved. A verse
    // before the first key goes to the first.
    size_t at = 0;
    for (Verse& v : text) {
        while (at + 1 < out.size() && !before(v, out[at + 1])) ++at;
        Verse& into = out[at];
        const bool same = into.book == v.book && into.chapter == v.chapter && into.verse == v.verse;
        if (!same) {
            if (v.blocks.empty()) continue;
            ++stats->moved;
        } else if (into.blocks.empty()) {
            // The paragraph mark is taken from the verse's own key only, and only while no other
            // text has been put in front of it.
            into.paragraphStart = v.paragraphStart;
        }
        for (VerseBlock& b : v.blocks) into.blocks.push_back(std::move(b));
    }
    // A planned verse that received no words stays in the list, so that the ranges of keys remain
    // valid, and is counted.
    for (const Verse& v : out) stats->empty += v.blocks.empty() ? 1 : 0;
    return out;
}

std::string ToCp1252(std::string_view utf8, int* dropped) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t u = 0;
        i += DecodeUtf8(utf8, i, &u);
        if (u == '\t' || u == '\n' || u == '\r') u = ' ';
        if (u < 0x20 || u == 0x7F) continue;
        const int b = UnicodeToWindows1252(u);
        // The no-break space and the soft hyphen have bytes too, but are held back: the first
        // becomes a plain space through kSpellings, the second disappears.
        if (b >= 0 && u != 0xA0 && u != 0xAD) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        const auto spelled = std::find_if(std::begin(kSpellings), std::end(kSpellings),
                                          [u](const Spelling& s) { return s.codePoint == u; });
        if (spelled != std::end(kSpellings)) {
            out += spelled->text;
        } else if (u != 0xAD && u != 0x200B && u != 0xFEFF) {
            // Soft hyphens, zero-width spaces and byte order marks are left out uncounted, as
            // nothing visible is lost. Everything else that ends here is counted for the warning
            // in main.
            ++*dropped;
        }
    }
    return out;
}

std::vector<Verse> ReadSwordText(std::string_view text, TextStats* stats) {
    // One list per row of kBooks. Filling them as lines arrive and joining them at the end gives
    // the order of that table, with each book's verses in the order read.
    std::vector<std::vector<Verse>> byBook(std::size(kBooks));
    std::string_view previousPrefix;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        size_t keyStart = 0, textStart = 0;
        int chapter = 0, number = 0;
        const int book = FindKey(line, &keyStart, &textStart, &chapter, &number);
        if (book < 0) continue;
        ++stats->lines;
        std::string_view prefix = line.substr(0, keyStart);
        // diatheke repeats the last preverse material on verses that have none of their own.
        const std::string_view own = prefix == previousPrefix ? std::string_view{} : prefix;
        // Keeps the prefix as it was read, not the blanked one, so a third verse with the same
        // prefix is recognised as a repeat too.
        previousPrefix = prefix;
        Verse verse{book, chapter, number, false, {}};
        VerseParser parser(&verse, &stats->dropped);
        // What stood before the key and what follows it are parsed as one piece, without the key,
        // so a paragraph or title opened in the prefix takes effect on this verse.
        std::string markup(own);
        markup += line.substr(textStart);
        parser.Run(markup);
        byBook[book].push_back(std::move(verse));
    }
    std::vector<Verse> verses;
    for (std::vector<Verse>& v : byBook) {
        for (Verse& verse : v) verses.push_back(std::move(verse));
    }
    return verses;
}
