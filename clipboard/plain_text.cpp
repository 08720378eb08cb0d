// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Plain-text conversion of lesson texts, and their UTF-8 form for the terminal.
#include "clipboard/plain_text.h"

#include <algorithm>

#include "platform/windows1252.h"
#include "textview/lesson_text.h"

namespace {

// Turns lesson bytes into plain UTF-16 lines, maps offsets between the two forms, and carries text
// to and from a terminal's UTF-8. PlainTextCapacity sizes a buffer by one walk over the paragraphs
// and ConvertToPlainText fills it by the same walk; LessonToPlainText joins the two steps.
// PlainTextPosition and PlainTextOffset rely on the lengths the conversion gives characters,
// hyphens and line ends, so these must change together. PlainTextToTerminal replaces unwanted
// units before encoding, while TerminalToLessonBytes refuses the whole input at the first
// character it cannot take.
uint32_t RuleHyphens(uint8_t measure) {
    // The scale changes above 160: a measure of 160 gives 160 hyphens, 161 gives 2 and 200 gives
    // 80.
    return measure <= 160 ? measure : (static_cast<uint32_t>(measure) - 160) * 2;
}

// The bytes before the end byte: where the walk stops.
struct TextCounts {
    size_t bytes = 0;
    size_t paragraphs = 0;
    size_t blankRows = 0;
    size_t hyphens = 0;
    size_t indents = 0;
};

TextCounts CountText(std::span<const uint8_t> text) {
    TextCounts c;
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        ++c.paragraphs;
        if (p.style & kStyleBlankRow) ++c.blankRows;
        if (IsRuleStyle(p.style)) {
            c.hyphens += RuleHyphens(p.measure);
        } else {
            c.indents += p.measure & 63;
        }
    }
    // Read after the loop, when the cursor stands where the walk stopped.
    c.bytes = walk.cursor();
    return c;
}

// Picks the shortest form by range: U+2013 becomes E2 80 93. Surrogates are not checked here, so
// the caller must have joined or replaced them.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

size_t PlainTextCapacity(std::span<const uint8_t> text) {
    const TextCounts c = CountText(text);
    // Each paragraph and each blank row is given two units, enough for CR LF and so for a lone LF
    // too. The conversion writes no indents and one unit per text byte, so the half of the bytes
    // and the indents are spare room.
    return c.bytes + c.bytes / 2 + 2 * (c.paragraphs + c.blankRows) + c.hyphens + c.indents + 1;
}

int64_t ConvertToPlainText(std::span<const uint8_t> text, LineEnd lineEnd,
                           std::span<char16_t> out) {
    if (out.empty()) return -1;
    // One unit stays free for the terminating 0.
    const size_t room = out.size() - 1;
    size_t n = 0;
    bool fits = true;
    // Once a unit is refused, fits stays false and the loops stop; n never passes room, which
    // keeps the final out[n] inside the buffer.
    auto put = [&](char16_t unit) {
        if (n < room) {
            out[n++] = unit;
        } else {
            fits = false;
        }
    };
    auto endLine = [&] {
        if (lineEnd == LineEnd::CrLf) put(u'\r');
        put(u'\n');
    };
    ParagraphWalk walk(text);
    Paragraph p;
    while (fits && walk.Next(&p)) {
        if (IsRuleStyle(p.style)) {
            for (uint32_t i = RuleHyphens(p.measure); i > 0 && fits; --i) put(u'-');
        } else {
            const uint8_t* bytes = text.data() + p.textOffset;
            // Pasted text reads as the screen does: the punctuation at 0x80-0x9F, not controls.
            for (uint32_t i = 0; i < p.textLength && fits; ++i) {
                put(static_cast<char16_t>(Windows1252Character(bytes[i])));
            }
        }
        endLine();
        if (p.style & kStyleBlankRow) endLine();
    }
    out[n] = 0;
    return fits ? static_cast<int64_t>(n) : -1;
}

std::u16string LessonToPlainText(std::span<const uint8_t> text, LineEnd lineEnd) {
    // The string starts at full capacity so the conversion can write into it, then shrinks to the
    // units written, dropping the 0 unit and the spare room.
    std::u16string out(PlainTextCapacity(text), u'\0');
    const int64_t n = ConvertToPlainText(text, lineEnd, out);
    out.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return out;
}

int64_t PlainTextPosition(std::span<const uint8_t> text, uint32_t offset, LineEnd lineEnd) {
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        // The cursor is already past this paragraph, so an offset at or beyond it belongs to a
        // later one.
        if (offset >= walk.cursor()) continue;
        // What the conversion writes before this paragraph.
        const auto before =
            static_cast<int64_t>(LessonToPlainText(text.first(p.offset), lineEnd).size());
        if (IsRuleStyle(p.style) || offset < p.textOffset) return before;
        // The cap puts the terminator's offset, just after the last character, on the paragraph's
        // line end.
        return before + std::min<int64_t>(offset - p.textOffset, p.textLength);
    }
    return static_cast<int64_t>(LessonToPlainText(text, lineEnd).size());
}

uint32_t PlainTextOffset(std::span<const uint8_t> text, int64_t position, LineEnd lineEnd) {
    const int64_t lineEndUnits = lineEnd == LineEnd::CrLf ? 2 : 1;
    int64_t at = 0;  // where the paragraph's conversion starts
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        const bool rule = IsRuleStyle(p.style);
        const int64_t body = rule ? RuleHyphens(p.measure) : p.textLength;
        // With CR LF, five characters and a blank row take 5 + 4 units: position 7 falls in the
        // line ends and gives the terminator, and the next paragraph starts at 9.
        const int64_t ends = (p.style & kStyleBlankRow) ? 2 * lineEndUnits : lineEndUnits;
        if (position < at + body) {
            if (rule) return p.offset;
            // A negative position is taken as the paragraph's first character.
            return p.textOffset + static_cast<uint32_t>(std::max<int64_t>(position - at, 0));
        }
        if (position < at + body + ends) return rule ? p.offset : p.textOffset + p.textLength;
        at += body + ends;
    }
    return walk.cursor();
}

char32_t Windows1252Character(uint8_t byte) {
    if (byte < 0x80 || byte > 0x9F) return byte;
    const char16_t c = kWindows1252High[byte - 0x80];
    // A 0 in the table marks a byte the code page leaves undefined.
    return c != 0 ? c : kReplacement;
}

std::string PlainTextToTerminal(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        char32_t c = u;
        if (u < 0x20) {
            // Carriage return is replaced as well, so text meant for the terminal should be
            // converted with LineEnd::Lf.
            c = (u == u'\t' || u == u'\n') ? u : kReplacement;
        } else if (u == 0x7F) {
            c = kReplacement;
        } else if (u >= 0x80 && u <= 0x9F) {
            c = Windows1252Character(static_cast<uint8_t>(u));
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // low half is then skipped so that it is not read again as unpaired.
            c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string LessonBytesToTerminal(std::span<const uint8_t> bytes) {
    // Each byte is widened to the unit of the same value; the call maps 0x80-0x9F to their
    // characters.
    return PlainTextToTerminal(std::u16string(bytes.begin(), bytes.end()));
}

std::optional<std::string> TerminalToLessonBytes(std::string_view utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        char32_t c = 0;
        size_t length = 0;
        if (lead < 0x80) {
            c = lead;
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            length = 4;
        } else {
            return std::nullopt;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // refused without reading past it.
        if (i + length > utf8.size()) return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<uint8_t>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        i += length;
        const int byte = TypedSearchByte(c);
        // One character without a lesson byte refuses the whole text, so the caller never gets a
        // partial result.
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}
