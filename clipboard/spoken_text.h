// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A lesson text as a speech engine is given it: one piece per paragraph, the characters the
// screen shows with the verse labels left out, a rule as a silence; each paragraph's sentences
// as they are said one at a time. The reader's read-aloud and
// the terminal's speak command both say this.
#pragma once
#ifndef DAYLEAF_SEES_CLIPBOARD
#error "clipboard/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class SpokenKind : uint8_t {
    Text,   // say `text`
    Pause,  // a rule: kRulePauseMs of silence
};

inline constexpr int kRulePauseMs = 1200;

// One sentence of a paragraph: the text bytes from .. to (a label left before from), as said.
struct SpokenSentence {
    uint32_t from = 0;
    uint32_t to = 0;
    std::u16string text;
};

struct SpokenPiece {
    SpokenKind kind = SpokenKind::Text;
    uint32_t start = 0;        // text offset of the paragraph's style byte
    uint32_t end = 0;          // text offset of its terminator: the paragraph is start .. end
    bool lineOfVerse = false;  // a line of a poem with more lines after it in the same verse
    std::u16string text;       // empty for a pause
    // The paragraph in sentences, in order (at least one for text); their texts joined by one
    // space are `text`.
    std::vector<SpokenSentence> sentences;
};

// The pieces of `text` in their order. A text paragraph becomes its characters (bytes
// 0x80-0x9F as their Windows-1252 punctuation, spaces run together, none at either end; an en
// dash between figures is read "to"), without its label when it has one; a continuation
// paragraph keeps its first word. A heading (large and bold) or a centred or right-aligned line
// that says what an earlier one said is not said again. A paragraph with nothing left to say
// gives no piece, a rule of length 0 neither. Sentences end at ".", "!", "?" or "…" (with any
// closing quotes or brackets) before a space and a capital or an opening quote, unless the word
// before the point is an initial or one of `language`'s abbreviations (ISO 639-1; "en", "es").
std::vector<SpokenPiece> SpokenLesson(std::span<const uint8_t> text,
                                      std::string_view language = "en");

// The index of the piece to start from when the view shows text offset `offset` first: the
// piece whose paragraph holds it, else the first one after it; pieces.size() when none is left.
size_t FirstSpokenPiece(std::span<const SpokenPiece> pieces, uint32_t offset);

// The pieces as one SSML document for an engine that reads a whole text at once (espeak-ng with
// -m): markup characters escaped, a short break after a line of verse, a longer one after a
// paragraph, kRulePauseMs for a rule instead of the paragraph's break. UTF-8.
std::string SpokenLessonSsml(std::span<const SpokenPiece> pieces);
