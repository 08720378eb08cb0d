// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Exact and case-folding search of lesson texts. The folding search folds the haystack a block at
// a time into a small buffer that stays in cache and scans it with memmem, so both kinds run at
// nearly the speed of a plain substring scan.
#include "textview/find_text.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "content/lesson_store.h"
#include "settings/settings_model.h"
#include "textview/lesson_text.h"

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr size_t kStackNeedle = 256;  // longer needles fold into a heap buffer

inline uint8_t FoldByte(uint8_t b) {
    return static_cast<uint8_t>(b + (static_cast<uint8_t>(b - 'A') < 26 ? 0x20 : 0));
}

void FoldBytes(const uint8_t* in, size_t n, uint8_t* out) {
    // Plain GCC/Clang vectors: sixteen bytes folded at once where the compiler would not
    // vectorise the loop by itself.
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        Bytes16 v;
        std::memcpy(&v, in + i, 16);
        const Bytes16 isUpper = reinterpret_cast<Bytes16>((v - 'A') < 26);  // all ones: A-Z
        v += isUpper & 0x20;
        std::memcpy(out + i, &v, 16);
    }
    for (; i < n; ++i) out[i] = FoldByte(in[i]);
}

const uint8_t* MemFind(const uint8_t* haystack, size_t n, const uint8_t* needle, size_t m) {
    return static_cast<const uint8_t*>(memmem(haystack, n, needle, m));
}

// Scans haystack[from, size) for the folded needle; returns the position or size when none.
// `block` has room for kBlockBytes + the needle's length.
size_t FindFolded(std::span<const uint8_t> haystack, size_t from, std::span<const uint8_t> folded,
                  uint8_t* block) {
    const size_t m = folded.size();
    const size_t size = haystack.size();
    size_t start = from;
    while (start + m <= size) {
        // Each block overlaps the next by m - 1 bytes so no occurrence is cut in two.
        const size_t take = std::min(size - start, kBlockBytes + m - 1);
        FoldBytes(haystack.data() + start, take, block);
        if (const uint8_t* hit = MemFind(block, take, folded.data(), m)) {
            return start + static_cast<size_t>(hit - block);
        }
        if (start + take >= size) break;
        start += take - (m - 1);
    }
    return size;
}

}  // namespace

std::optional<size_t> FindExactly(std::span<const uint8_t> haystack,
                                  std::span<const uint8_t> needle) {
    if (needle.empty()) return 0;
    const uint8_t* hit = MemFind(haystack.data(), haystack.size(), needle.data(), needle.size());
    if (!hit) return std::nullopt;
    return static_cast<size_t>(hit - haystack.data());
}

std::optional<size_t> FindIgnoringCase(std::span<const uint8_t> haystack,
                                       std::span<const uint8_t> needle) {
    const size_t m = needle.size();
    if (m == 0) return 0;
    if (m > haystack.size()) return std::nullopt;
    uint8_t stackBuffer[kBlockBytes + 2 * kStackNeedle];
    std::unique_ptr<uint8_t[]> heapBuffer;
    uint8_t* folded = stackBuffer;
    if (m > kStackNeedle) {
        heapBuffer.reset(new uint8_t[kBlockBytes + 2 * m]);
        folded = heapBuffer.get();
    }
    FoldBytes(needle.data(), m, folded);
    const size_t at = FindFolded(haystack, 0, {folded, m}, folded + m);
    if (at >= haystack.size()) return std::nullopt;
    return at;
}

TextHits::TextHits(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
                   bool matchCase)
    : text_(text),
      needle_(needle),
      matchCase_(matchCase),
      done_(needle.empty() || text.empty() || text[0] == 0),
      pos_(std::max<size_t>(from, 2)),
      walk_(text) {
    static_assert(sizeof(stackBuffer_) == kBlockBytes + 2 * kStackNeedle);
    const size_t m = needle.size();
    if (!done_ && !matchCase) {
        if (m > kStackNeedle) {
            heapBuffer_.reset(new uint8_t[kBlockBytes + 2 * m]);
            folded_ = heapBuffer_.get();
        }
        FoldBytes(needle.data(), m, folded_);
    }
}

// Scans the whole text at once and checks each candidate against the paragraph walk; most texts
// hold no candidate, so most need no walk at all. A needle holding a 0 byte is never found,
// since a paragraph's text holds none.
size_t TextHits::NextCandidate(size_t pos) {
    const size_t m = needle_.size();
    if (pos >= text_.size()) return text_.size();
    if (matchCase_) {
        const uint8_t* hit = MemFind(text_.data() + pos, text_.size() - pos, needle_.data(), m);
        return hit ? static_cast<size_t>(hit - text_.data()) : text_.size();
    }
    return FindFolded(text_, pos, {folded_, m}, folded_ + m);
}

uint32_t TextHits::Next() {
    const size_t m = needle_.size();
    while (!done_) {
        const size_t c = NextCandidate(pos_);
        if (c >= text_.size()) break;
        // Bring the walk to the paragraph record that holds the candidate.
        while (!havePara_ || paragraph_.textOffset + paragraph_.textLength < c) {
            if (!walk_.Next(&paragraph_)) {  // the candidate lies past the end byte
                done_ = true;
                return 0;
            }
            havePara_ = true;
        }
        // In a style or measure byte, or running into the next record: look further on.
        pos_ = c + 1;
        const size_t textEnd = paragraph_.textOffset + paragraph_.textLength;
        if (c >= paragraph_.textOffset && c + m <= textEnd) return static_cast<uint32_t>(c);
    }
    done_ = true;
    return 0;
}

uint32_t FindInText(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
                    bool matchCase) {
    return TextHits(text, from, needle, matchCase).Next();
}

uint32_t FindInText(const LessonText& text, uint32_t from) {
    if (!text) return 0;
    const uint8_t* s = gSettings.searchString;
    const size_t n = strnlen(reinterpret_cast<const char*>(s), kSearchStringBytes);
    return FindInText(text.span(), from, {s, n}, (gSettings.flags & FlagMatchCase) != 0);
}
