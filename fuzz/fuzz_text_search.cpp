// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a lesson text: the text search and the plain-text conversion stay inside
// the bytes, the search agrees with a byte-by-byte search of each paragraph, every hit at once
// is the hits of one search after another (each inside its paragraph), and a buffer sized
// by PlainTextCapacity always holds the conversion.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clipboard/plain_text.h"
#include "textview/find_text.h"
#include "textview/lesson_text.h"

namespace {

uint8_t Fold(uint8_t b) { return b >= 'A' && b <= 'Z' ? static_cast<uint8_t>(b + 0x20) : b; }

// The first hit at or after `from` by comparing at every start of every paragraph's text.
uint32_t NaiveFind(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
                   bool matchCase) {
    if (needle.empty() || text.empty() || text[0] == 0) return 0;
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        for (size_t at = p.textOffset; at + needle.size() <= p.textOffset + p.textLength; ++at) {
            if (at < from) continue;
            size_t k = 0;
            while (k < needle.size() && (matchCase ? text[at + k] == needle[k]
                                                   : Fold(text[at + k]) == Fold(needle[k]))) {
                ++k;
            }
            if (k == needle.size()) return static_cast<uint32_t>(at);
        }
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte: needle length (low 5 bits) and match case (bit 7); second: the start offset.
    if (size < 2) return 0;
    const size_t n = std::min<size_t>(data[0] & 0x1F, size - 2);
    const bool matchCase = (data[0] & 0x80) != 0;
    const uint32_t from = data[1];
    // Exact-size copies, so that any read past them is a heap overflow.
    const std::vector<uint8_t> needle(data + 2, data + 2 + n);
    const std::vector<uint8_t> text(data + 2 + n, data + size);

    const uint32_t hit = FindInText(text, from, needle, matchCase);
    if (hit != NaiveFind(text, from, needle, matchCase)) __builtin_trap();

    TextHits hits(text, from, needle, matchCase);
    uint32_t expected = hit;
    for (uint32_t h = hits.Next(); h != 0 || expected != 0; h = hits.Next()) {
        if (h != expected) __builtin_trap();
        const Paragraph& p = hits.paragraph();
        if (h < p.textOffset || h + needle.size() > p.textOffset + p.textLength) __builtin_trap();
        expected = FindInText(text, h + 1, needle, matchCase);
    }

    const size_t capacity = PlainTextCapacity(text);
    std::vector<char16_t> out(capacity);
    const int64_t written = ConvertToPlainText(text, LineEnd::CrLf, out);
    if (written < 0 || static_cast<size_t>(written) >= capacity || out[written] != 0) {
        __builtin_trap();
    }
    return 0;
}
