// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A lesson text as plain UTF-16 text: paragraphs become lines, rules rows of hyphens, styling is
// dropped. The clipboard copy and the terminal both use this one conversion.
#pragma once
#ifndef DAYLEAF_SEES_CLIPBOARD
#error "clipboard/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class LineEnd : uint8_t {
    CrLf,  // the clipboard
    Lf,    // the terminal
};

// Units a buffer must hold for the conversion of `text`, its 0 unit included: L + L/2 +
// 2(P + B) + H + I + 1 over the bytes before the end byte (L), the paragraphs (P), those with a
// blank row after them (B), the hyphens of the rules (H) and the text indents (I).
size_t PlainTextCapacity(std::span<const uint8_t> text);

// Converts `text` into `out` and ends it with a 0 unit. Returns the units written before the 0
// unit, or -1 when they would not fit (then `out` holds a cut-off, terminated text, and nothing
// past its end is written). A text byte becomes one unit: the Windows-1252 character of a byte
// 0x80-0x9F (U+FFFD for the five the code page leaves undefined), the unit of the same value for
// any other byte. A rule becomes its hyphens; every paragraph ends with a line end and one more
// when its style asks for a blank row.
int64_t ConvertToPlainText(std::span<const uint8_t> text, LineEnd lineEnd, std::span<char16_t> out);

// The position in the conversion of `text` of the character at text offset `offset`: a
// paragraph's style or measure byte or a rule gives the paragraph's first position, the
// paragraph's terminator the position of its line end, an offset past the last paragraph the
// conversion's length. A screen reader's caret follows the view through it.
int64_t PlainTextPosition(std::span<const uint8_t> text, uint32_t offset, LineEnd lineEnd);

// The inverse: the text offset of the character at `position` of the conversion. A position in
// a rule's hyphens gives the rule's style byte, one on a line end the paragraph's terminator, one
// at or past the end the end byte.
uint32_t PlainTextOffset(std::span<const uint8_t> text, int64_t position, LineEnd lineEnd);

// The conversion into a string of the right size (for the terminal and tests).
std::u16string LessonToPlainText(std::span<const uint8_t> text, LineEnd lineEnd);

// UTF-8 for a terminal. Units 0x80-0x9F, which the lessons use for Windows-1252 punctuation,
// become those characters; control characters other than tab and line feed, the five 0x80-0x9F
// values Windows-1252 leaves undefined and unpaired surrogates become U+FFFD, so lesson bytes
// can never drive the terminal.
std::string PlainTextToTerminal(std::u16string_view text);

// 8-bit lesson text (labels, a line of context) for the terminal, as above.
std::string LessonBytesToTerminal(std::span<const uint8_t> bytes);

// The Windows-1252 character of a byte 0x80-0x9F (U+FFFD where the code page has none); any other
// byte is returned as the character of the same value.
char32_t Windows1252Character(uint8_t byte);

// The 8-bit lesson bytes of terminal text (UTF-8): U+0001-U+00FF become the byte of the same
// value and the Windows-1252 characters their byte 0x80-0x9F. None for text that is not UTF-8
// or holds a character the lessons cannot (U+0000 included).
std::optional<std::string> TerminalToLessonBytes(std::string_view utf8);
