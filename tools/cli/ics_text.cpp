// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Escaping and folding of iCalendar content lines.
#include "tools/cli/ics_text.h"

namespace {

// Escapes text for iCalendar and gathers the folded lines in the writer's single string. Property
// escapes the value before Line folds it; the other way round, the CR LF of each fold would itself
// be escaped. Line does no escaping, so its callers pass content that is ready.
constexpr size_t kMostOctets = 75;

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

}  // namespace

std::string IcsEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\': out += "\\\\"; break;
            case ';': out += "\\;"; break;
            case ',': out += "\\,"; break;
            case '\r':
                // CR LF counts as one line end; a lone CR gives one too.
                if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
                out += "\\n";
                break;
            case '\n': out += "\\n"; break;
            default:
                // The cast keeps UTF-8 bytes from 0x80 up from looking negative, and so being
                // dropped, where char is signed.
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) break;
                out += c;
        }
    }
    return out;
}

std::string IcsParameterValue(std::string_view text) {
    std::string out;
    bool quote = false;
    for (const char c : text) {
        if (c == '"' || (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) continue;
        if (c == ';' || c == ':' || c == ',') quote = true;
        out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

void IcsWriter::Line(std::string_view line) {
    // Each physical line holds at most 75 octets, its leading space included, and breaks only
    // between characters, never inside a UTF-8 sequence.
    size_t start = 0;
    bool first = true;
    while (true) {
        const size_t room = first ? kMostOctets : kMostOctets - 1;
        if (line.size() - start <= room) break;
        // The size test above keeps line[cut] in range. If a two-byte character straddles octets
        // 75 and 76, the cut moves back from 75 to 74.
        size_t cut = start + room;
        while (cut > start + 1 && IsContinuation(line[cut])) --cut;
        if (!first) text_ += ' ';
        text_.append(line.substr(start, cut - start));
        text_ += "\r\n";
        start = cut;
        first = false;
    }
    if (!first) text_ += ' ';
    text_.append(line.substr(start));
    text_ += "\r\n";
}

void IcsWriter::Property(std::string_view name, std::string_view text) {
    std::string line(name);
    line += ':';
    line += IcsEscape(text);
    Line(line);
}
