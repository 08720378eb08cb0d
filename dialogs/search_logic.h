// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's text: the stored 8-bit search text shown for editing, and the edited text
// turned back into bytes (Windows-1252, the glyphs lesson bytes are shown with).
#pragma once
#ifndef DAYLEAF_SEES_DIALOGS
#error "dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings_model.h"
#include "textview/search_list.h"

inline constexpr int kSearchTextChars = kSearchStringBytes - 1;  // 33

// The byte of a character in lesson text, or nullopt when it has none: U+0000-U+00FF stand for
// themselves, and the Windows-1252 characters of 0x80-0x9F (the euro sign, curly quotes, ...)
// for their bytes.
std::optional<uint8_t> SearchByte(char16_t c);
// The character shown for a byte: the Windows-1252 one for 0x80-0x9F where there is one.
char16_t SearchChar(uint8_t byte);

// The stored search text (up to its 0, at most 33 bytes) for the edit field.
std::u16string SearchTextForEdit(const uint8_t (&searchString)[kSearchStringBytes]);

struct SearchTextResult {
    bool ok = true;
    size_t badIndex = 0;  // the first character that has no byte
};
// Writes at most 33 characters of text as bytes and a terminating 0 into out. When a character
// has no byte, out is left as it was and the character is named in the result.
SearchTextResult StoreSearchText(std::u16string_view text, uint8_t (&out)[kSearchStringBytes]);

// The message for a character that cannot be searched for.
std::u16string UnsearchableMessage(std::u16string_view text, size_t index);

// The list of every hit: for each lesson a heading row (its dates and range line), then one row
// per hit. firstRows[i] is the row of lesson i's heading; rows past the last lesson's hits do not
// exist.
struct ListRow {
    int32_t lesson = -1;  // -1: no such row
    int32_t hit = -1;     // -1: the lesson's heading row
};
ListRow RowAt(const SearchList& list, std::span<const int32_t> firstRows, int32_t row);

// The rows of the first `lessons` lessons of the list, and the first row of each.
std::vector<int32_t> FirstRows(const SearchList& list, size_t lessons, int32_t* rowCount);

// The hit row `delta` rows from `row` (negative: upwards), heading rows passed over in the
// direction of the move; when the move runs past the first or last hit it stops there. From no
// row (-1) the move starts before the first hit (delta > 0) or after the last. -1 when the list
// holds no hit.
int32_t MoveToHitRow(const SearchList& list, std::span<const int32_t> firstRows, int32_t rowCount,
                     int32_t row, int32_t delta);

// A heading row as shown: "21 Kislev, 5790 \u00B7 2029-11-28 \u00B7 Genesis 5:1\u20136:8" (the
// Hebrew and civil date of the day listed, its range line); a day of today's cycle also says
// whether it is read: "21 Kislev, 5787 \u00B7 2026-12-01 \u00B7 read \u00B7 Genesis 5:1\u20136:8".
std::u16string LessonRowText(const ListedLesson& lesson);
// A hit row as shown: its line of context (HitLine's), with "\u2026" where the paragraph goes on;
// the hit is text[*hitBegin, *hitEnd).
std::u16string HitRowText(std::string_view line, const HitContext& hit, size_t* hitBegin,
                          size_t* hitEnd);

// The line above the list: the hits and lessons so far, and how far the listing has come while
// it runs; what was not found when it is done with none.
std::u16string SearchListStatus(const SearchList& list);
