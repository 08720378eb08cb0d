// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The spoken form of a lesson text.
#include "clipboard/spoken_text.h"

#include "clipboard/plain_text.h"
#include "textview/lesson_text.h"

namespace {

bool IsHeadingStyle(uint8_t style) {
    return (style & (kStyleLarge | kStyleBold)) == (kStyleLarge | kStyleBold);
}

// Headings, the range line above the lesson and the verse range under a heading: said once.
bool IsTitleStyle(uint8_t style) {
    const uint8_t align = style & kStyleAlignMask;
    return IsHeadingStyle(style) || align == kStyleAlignCentre || align == kStyleAlignRight;
}

bool IsFigure(char16_t c) { return c >= u'0' && c <= u'9'; }

// A paragraph's characters as said: runs of spaces become one, none at the ends, characters
// with nothing to say left out, "1–38" read as "1 to 38".
std::u16string SpokenCharacters(const uint8_t* bytes, uint32_t count) {
    std::u16string out;
    bool space = false;
    for (uint32_t i = 0; i < count; ++i) {
        const char32_t c = Windows1252Character(bytes[i]);
        if (c == U' ' || c == 0xA0 || c == U'\t') {
            space = !out.empty();
            continue;
        }
        // Undefined bytes and controls: a speech engine would name them.
        if (c < 0x20 || c == 0x7F || c == 0xFFFD || (c >= 0x80 && c <= 0x9F)) continue;
        if (c == 0x2013 && !out.empty() && IsFigure(out.back()) && !space && i + 1 < count &&
            IsFigure(static_cast<char16_t>(bytes[i + 1]))) {
            out += u" to ";
            space = false;
            continue;
        }
        if (space) out.push_back(u' ');
        space = false;
        out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

// Words that end in a point without ending a sentence, lower case, in Windows-1252.
constexpr std::string_view kEnglishAbbreviations[] = {
    "mr", "mrs", "ms", "dr", "st", "mt", "jr", "sr",  "cf",  "vs",   "viz",
    "ch", "v",   "vv", "p",  "pp", "no", "ed", "rev", "gen", "prof", "messrs"};
constexpr std::string_view kSpanishAbbreviations[] = {
    "sr", "sra", "srta", "sres", "dr", "dra", "ud",  "uds",    "vd",     "vds",  "sto", "sta",
    "cf", "vv",  "p",    "pp",   "ej", "cap", "vol", "n\xfam", "p\xe1g", "gral", "lic"};

uint8_t LowerByte(uint8_t b) {
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7)) return b + 0x20;
    return b;
}

bool IsCapital(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

bool IsSpaceByte(uint8_t b) { return b == ' ' || b == 0xA0 || b == '\t'; }

// Quotes and brackets that close a sentence after its point.
bool IsCloser(uint8_t b) {
    return b == '"' || b == '\'' || b == ')' || b == ']' || b == 0x94 || b == 0x92 || b == 0xBB;
}

// What a sentence may begin with: a capital, an opening quote or bracket, a dialogue dash,
// Spanish's inverted marks.
bool BeginsSentence(uint8_t b) {
    return IsCapital(b) || b == '"' || b == '\'' || b == '(' || b == '[' || b == 0x93 ||
           b == 0x91 || b == 0x84 || b == 0xAB || b == 0xBF || b == 0xA1 || b == 0x96 || b == 0x97;
}

// Whether the point at bytes[dot] closes a word that is an initial or an abbreviation.
bool IsAbbreviationPoint(const uint8_t* bytes, uint32_t begin, uint32_t dot,
                         std::string_view language) {
    uint32_t start = dot;
    while (start > begin && !IsSpaceByte(bytes[start - 1]) && bytes[start - 1] != '(' &&
           bytes[start - 1] != '"' && bytes[start - 1] != 0x93) {
        --start;
    }
    const uint32_t length = dot - start;
    if (length == 0) return false;
    if (length == 1 && IsCapital(bytes[start])) return true;  // "J. Smith"
    std::string word;
    for (uint32_t i = start; i < dot; ++i) {
        if (bytes[i] == '.') return true;  // "e.g.", "EE.UU."
        word.push_back(static_cast<char>(LowerByte(bytes[i])));
    }
    const std::span<const std::string_view> list =
        language == "es" ? std::span<const std::string_view>(kSpanishAbbreviations)
                         : std::span<const std::string_view>(kEnglishAbbreviations);
    for (const std::string_view a : list) {
        if (word == a) return true;
    }
    return false;
}

// The paragraph's bytes begin .. end in sentences, each with what is said of it.
std::vector<SpokenSentence> Sentences(std::span<const uint8_t> text, uint32_t begin, uint32_t end,
                                      std::string_view language) {
    std::vector<SpokenSentence> out;
    const uint8_t* bytes = text.data();
    const auto add = [&](uint32_t from, uint32_t to) {
        // The mark covers the words, not the spaces around them.
        while (from < to && IsSpaceByte(bytes[from])) ++from;
        while (to > from && IsSpaceByte(bytes[to - 1])) --to;
        std::u16string said = SpokenCharacters(bytes + from, to - from);
        if (!said.empty()) out.push_back({from, to, std::move(said)});
    };
    uint32_t from = begin;
    for (uint32_t i = begin; i < end; ++i) {
        const uint8_t b = bytes[i];
        if (b != '.' && b != '!' && b != '?' && b != 0x85) continue;
        uint32_t close = i + 1;
        while (close < end && (bytes[close] == '.' || bytes[close] == '!' || bytes[close] == '?' ||
                               IsCloser(bytes[close]))) {
            ++close;
        }
        uint32_t next = close;
        while (next < end && IsSpaceByte(bytes[next])) ++next;
        if (next == close || next >= end || !BeginsSentence(bytes[next])) continue;
        if (b == '.' && close == i + 1 && IsAbbreviationPoint(bytes, from, i, language)) continue;
        add(from, close);
        from = next;
        i = next - 1;
    }
    add(from, end);
    return out;
}

void AppendEscaped(std::string& out, std::u16string_view text) {
    std::string utf8 = PlainTextToTerminal(text);
    for (const char c : utf8) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out.push_back(c);
        }
    }
}

}  // namespace

std::vector<SpokenPiece> SpokenLesson(std::span<const uint8_t> text, std::string_view language) {
    std::vector<SpokenPiece> pieces;
    std::vector<std::u16string> titlesSaid;
    bool lineLaidOut = false;  // as the layout decides continuations: after the first line
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        const uint32_t end = p.textOffset + p.textLength;
        if (IsRuleStyle(p.style)) {
            if (p.measure == 0) continue;
            lineLaidOut = true;
            pieces.push_back({SpokenKind::Pause, p.offset, end, false, {}, {}});
            continue;
        }
        const uint8_t* bytes = text.data() + p.textOffset;
        uint32_t from = 0;
        const bool continuation =
            p.measure >= kMeasureLabelled && p.textLength > 0 && bytes[0] == ' ' && lineLaidOut;
        if (p.measure >= kMeasureLabelled && !continuation) {
            // The label: from the first byte that is no space up to the next space.
            while (from < p.textLength && bytes[from] == ' ') ++from;
            while (from < p.textLength && bytes[from] != ' ') ++from;
        }
        if (p.textLength > 0) lineLaidOut = true;
        std::u16string said = SpokenCharacters(bytes + from, p.textLength - from);
        if (said.empty()) continue;
        if (IsTitleStyle(p.style)) {
            bool before = false;
            for (const std::u16string& t : titlesSaid) before = before || t == said;
            if (before) continue;
            titlesSaid.push_back(said);
        }
        // A line of a poem: no blank row after it, and the verse goes on in the next paragraph.
        bool verseGoesOn = false;
        if (!(p.style & kStyleBlankRow)) {
            ParagraphWalk next(text, walk.cursor());
            Paragraph q;
            verseGoesOn = next.Next(&q) && !IsRuleStyle(q.style) && q.measure >= kMeasureLabelled &&
                          q.textLength > 0 && text[q.textOffset] == ' ';
        }
        std::vector<SpokenSentence> sentences =
            Sentences(text, p.textOffset + from, p.textOffset + p.textLength, language);
        pieces.push_back(
            {SpokenKind::Text, p.offset, end, verseGoesOn, std::move(said), std::move(sentences)});
    }
    return pieces;
}

size_t FirstSpokenPiece(std::span<const SpokenPiece> pieces, uint32_t offset) {
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (offset <= pieces[i].end) return i;
    }
    return pieces.size();
}

std::string SpokenLessonSsml(std::span<const SpokenPiece> pieces) {
    std::string out = "<speak>";
    for (size_t i = 0; i < pieces.size(); ++i) {
        const SpokenPiece& piece = pieces[i];
        if (piece.kind == SpokenKind::Pause) {
            out += "<break time=\"" + std::to_string(kRulePauseMs) + "ms\"/>\n";
            continue;
        }
        AppendEscaped(out, piece.text);
        // Breaks in a row do not add up: the rule's pause stands in for the paragraph's.
        if (i + 1 < pieces.size() && pieces[i + 1].kind == SpokenKind::Pause) continue;
        out += piece.lineOfVerse ? "<break time=\"250ms\"/>\n" : "<break time=\"500ms\"/>\n";
    }
    out += "</speak>\n";
    return out;
}
