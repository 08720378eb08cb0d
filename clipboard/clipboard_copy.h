// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The shown lesson onto the system clipboard as Unicode text with CR LF line ends, replacing
// its content or appended to the text already there.
#pragma once
#ifndef DAYLEAF_SEES_CLIPBOARD
#error "clipboard/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <string_view>

struct LessonView;

inline constexpr char16_t kPlainTextOverflowText[] = u"(obuf > (start + size))";

// Whether a copy replaces the clipboard's text or follows it.
enum class CopyMode { Replace, Append };

// Copies the whole lesson of `view` (none, or a view without text: nothing happens). With
// Append, the lesson follows the clipboard's Unicode text directly, without a separator; a
// clipboard that cannot be opened or holds no text counts as empty. Out of memory ends the
// program through CheckedAlloc; a clipboard that cannot be opened for the write is left as it
// was.
void CopyLessonToClipboard(const LessonView* view, CopyMode how);

// Puts `text` (no terminating 0) on the clipboard, after its current text with Append.
void PutClipboardText(std::u16string_view text, CopyMode how);

// The verses the selection of `view` touches, whole, as a quote with CR LF line ends: each of
// their paragraphs a line (a verse's number first), then their reference and the short name of
// the installed text `textIndex`, "Genesis 1:1–3 (WEB)", ended by a line end too, so that
// appended quotes stand apart. A selection that touches no verse (a heading alone) gives its
// own characters; no selection gives nothing.
std::u16string QuoteSelection(const LessonView& view, int textIndex);

// Copy and Append: the quote of the selection in the settings' text, followed by that of the
// same verses in the text shown beside it (when two columns are shown), or with nothing selected
// the whole lesson (CopyLessonToClipboard).
void CopyShownText(const LessonView* view, CopyMode how);
