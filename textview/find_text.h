// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Finding a piece of text in lesson texts: exact, or with the ASCII letters compared without
// regard to case. Matches never span two paragraphs.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "textview/lesson_text.h"

struct LessonText;

// Position of the first occurrence of `needle` in `haystack`, with A-Z and a-z taken as equal
// and every other byte (those above 0x7F included) matching only itself; none when there is no
// occurrence. An empty needle is found at position 0.
std::optional<size_t> FindIgnoringCase(std::span<const uint8_t> haystack,
                                       std::span<const uint8_t> needle);

// The same with every byte matching only itself.
std::optional<size_t> FindExactly(std::span<const uint8_t> haystack,
                                  std::span<const uint8_t> needle);

// Every occurrence of `needle` inside the text of one paragraph, at or after offset `from`, in
// order, overlapping ones included: the hits FindInText gives one after another when each search
// starts one byte after the previous hit. Reads nothing outside `text`, which must outlive it.
class TextHits {
public:
    TextHits(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
             bool matchCase);
    // The next hit's offset; 0 when there are no more (and on every later call).
    uint32_t Next();
    // The paragraph that holds the hit Next last returned.
    const Paragraph& paragraph() const { return paragraph_; }

private:
    size_t NextCandidate(size_t pos);

    std::span<const uint8_t> text_;
    std::span<const uint8_t> needle_;
    bool matchCase_;
    bool done_;
    size_t pos_;
    ParagraphWalk walk_;
    Paragraph paragraph_{};
    bool havePara_ = false;
    // The folded needle followed by the fold block; on the heap only for very long needles.
    uint8_t stackBuffer_[4096 + 2 * 256];
    std::unique_ptr<uint8_t[]> heapBuffer_;
    uint8_t* folded_ = stackBuffer_;
};

// Offset in `text` of the first occurrence of `needle` inside the text of one paragraph, at or
// after offset `from`; 0 when there is none, for an empty needle, and when the text holds no
// paragraph. Hits are never below offset 2. Reads nothing outside `text`.
uint32_t FindInText(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
                    bool matchCase);

// The search of the reader: gSettings.searchString, exact when FlagMatchCase is set.
uint32_t FindInText(const LessonText& text, uint32_t from);
