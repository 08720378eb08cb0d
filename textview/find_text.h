// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Finding a piece of text in lesson texts: exact, or with the ASCII letters compared without
// regard to case. Matches never span two paragraphs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

struct LessonText;

// Position of the first occurrence of `needle` in `haystack`, with A-Z and a-z taken as equal
// and every other byte (those above 0x7F included) matching only itself; none when there is no
// occurrence. An empty needle is found at position 0.
std::optional<size_t> FindIgnoringCase(std::span<const uint8_t> haystack,
                                       std::span<const uint8_t> needle);

// The same with every byte matching only itself.
std::optional<size_t> FindExactly(std::span<const uint8_t> haystack,
                                  std::span<const uint8_t> needle);

// Offset in `text` of the first occurrence of `needle` inside the text of one paragraph, at or
// after offset `from`; 0 when there is none, for an empty needle, and when the text holds no
// paragraph. Hits are never below offset 2. Reads nothing outside `text`.
uint32_t FindInText(std::span<const uint8_t> text, uint32_t from, std::span<const uint8_t> needle,
                    bool matchCase);

// The search of the reader: gSettings.searchString, exact when FlagMatchCase is set.
uint32_t FindInText(const LessonText& text, uint32_t from);
