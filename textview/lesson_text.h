// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson text format: paragraph records {style, measure, text, 0} ended by a 0 byte, and the
// zero-extension mapping of its 8-bit characters to UTF-16.
#pragma once
#ifndef DAYLEAF_SEES_TEXTVIEW
#error "textview/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Style byte bits.
inline constexpr uint8_t kStyleRuleMask = 0x07;  // all three set: a rule paragraph
inline constexpr uint8_t kStyleLarge = 0x04;
inline constexpr uint8_t kStyleSmall = 0x02;  // only when kStyleLarge is clear
inline constexpr uint8_t kStyleBold = 0x08;
inline constexpr uint8_t kStyleAlignMask = 0x60;  // kStyleAlignRight, kStyleAlignCentre, else left
inline constexpr uint8_t kStyleAlignRight = 0x20;
inline constexpr uint8_t kStyleAlignCentre = 0x40;
inline constexpr uint8_t kStyleBlankRow = 0x80;  // one blank row follows the paragraph
inline constexpr uint8_t kFontKeyMask = 0x1F;

// Measure byte of a text paragraph: below kMeasureLabelled an indent in pixels; from it on a
// label class (measure >> kMeasureLabelShift, 1 to 3) and an indent (measure & kMeasureIndentMask).
inline constexpr uint8_t kMeasureLabelled = 64;
inline constexpr int kMeasureLabelShift = 6;
inline constexpr uint8_t kMeasureIndentMask = 0x3F;
// Measure byte of a rule: its length in pixels up to this, above it (measure - this) * 2 percent
// of the area's width.
inline constexpr uint8_t kRuleMaxPixels = 160;

inline bool IsRuleStyle(uint8_t style) { return (style & kStyleRuleMask) == kStyleRuleMask; }

// One paragraph record found by the walk. Offsets are into the walked bytes.
struct Paragraph {
    uint32_t offset;  // of the style byte
    uint8_t style;    // never 0
    uint8_t measure;
    uint32_t textOffset;  // first text byte (offset + 2)
    uint32_t textLength;  // bytes before the terminator (or before the end of the bytes)
};

// The one paragraph walk that every reader of a lesson text uses. It never reads outside
// `text`: a record cut off by the end of the bytes ends where the bytes end, and a style byte
// with no measure byte after it ends the walk.
class ParagraphWalk {
public:
    explicit ParagraphWalk(std::span<const uint8_t> text, uint32_t start = 0)
        : text_(text), cursor_(start) {}
    // Fills *out with the next paragraph and moves past it; false at the end byte or the end of
    // the bytes.
    bool Next(Paragraph* out);
    uint32_t cursor() const { return cursor_; }

private:
    std::span<const uint8_t> text_;
    uint32_t cursor_;
};

// A caller-owned, grow-only buffer of UTF-16 units shared by the layout, drawing and measuring.
struct WideBuffer {
    std::unique_ptr<char16_t[]> chars;
    uint32_t capacity = 0;  // characters, not counting the room for the terminator
};

// Widens at most `count` bytes, stopping early at a 0 byte, and writes a 0 character after
// them. The result lives in `shared`, which first grows to count + 1 characters when it holds
// fewer; it stays valid until the next call on the same buffer. Returns null only when no
// memory could be had.
const char16_t* WidenText(const uint8_t* bytes, uint32_t count, WideBuffer& shared);

// As above, into a new buffer of count + 1 characters that the caller owns.
std::unique_ptr<char16_t[]> WidenText(const uint8_t* bytes, uint32_t count);

// The process-wide shared buffer of the text view.
WideBuffer& SharedWideBuffer();
