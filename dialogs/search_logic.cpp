// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog's text conversions.
#include "dialogs/search_logic.h"

#include <algorithm>
#include <cstdio>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "platform/translation.h"
#include "platform/windows1252.h"
#include "state/reader_state.h"
#include "textview/verses.h"

// Converts search text between the edit field's UTF-16 and the 8-bit form of the settings and
// lessons, and turns a search list into numbered rows and their wording. SearchChar is the shared
// way from bytes to characters, for the edit field as well as for titles, range lines and hit
// lines. FirstRows builds the table of heading rows that RowAt and MoveToHitRow look rows up in,
// so table, row count and list must belong together; build the table again when the list has
// grown.
std::optional<uint8_t> SearchByte(char16_t c) {
    if (c == 0) return 0;
    const int byte = TypedSearchByte(c);
    if (byte < 0) return std::nullopt;
    return static_cast<uint8_t>(byte);
}

char16_t SearchChar(uint8_t byte) {
    // A zero in the table marks a byte without a Windows-1252 character; such a byte falls through
    // and is shown as the code point of the same number.
    if (byte >= 0x80 && byte <= 0x9F && kWindows1252High[byte - 0x80] != 0) {
        return kWindows1252High[byte - 0x80];
    }
    return byte;
}

std::u16string SearchTextForEdit(const uint8_t (&searchString)[kSearchStringBytes]) {
    std::u16string text;
    // The count is tested before the byte, so a stored text that lacks its 0 still ends after 33
    // characters.
    for (int i = 0; i < kSearchTextChars && searchString[i] != 0; ++i) {
        text.push_back(SearchChar(searchString[i]));
    }
    return text;
}

SearchTextResult StoreSearchText(std::u16string_view text, uint8_t (&out)[kSearchStringBytes]) {
    // Leaves one byte for the terminating 0. Characters past the 33rd are dropped unchecked, so
    // they cannot cause a refusal.
    text = text.substr(0, std::min<size_t>(text.size(), kSearchTextChars));
    // Bytes collect here first because a later character may still be refused, and out must then
    // be unchanged.
    uint8_t bytes[kSearchStringBytes] = {};
    for (size_t i = 0; i < text.size(); ++i) {
        const std::optional<uint8_t> byte = SearchByte(text[i]);
        // A 0 byte would end the text early: treat it as a character without a byte.
        if (!byte || *byte == 0) return {false, i};
        bytes[i] = *byte;
    }
    // Copies the whole array, zeros included: when "abc" replaces "abcdef", nothing of the old
    // text stays behind the terminator.
    std::copy(std::begin(bytes), std::end(bytes), out);
    return {};
}

std::u16string UnsearchableMessage(std::u16string_view text, size_t index) {
    std::u16string shown;
    // An index past the end leaves the quotation marks in the message empty.
    if (index < text.size()) {
        shown.push_back(text[index]);
        // Keep a surrogate pair together so the character shows whole.
        if (text[index] >= 0xD800 && text[index] <= 0xDBFF && index + 1 < text.size()) {
            shown.push_back(text[index + 1]);
        }
    }
    return Fill(Tr(u"The lessons hold only Western European (Windows-1252) characters, so "
                   u"\u201C%1\u201D cannot be searched for."),
                {shown});
}

namespace {

// A reference's text: UTF-8 of characters in the Basic Multilingual Plane.
std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte alone gives the length. For C3 A9, n is 2, C3 & 1F leaves 3, and 3 << 6 |
        // 29 gives E9, the letter é.
        const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : 3;
        // A sequence cut off at the end is dropped instead of being read past the view.
        if (i + n > utf8.size()) break;
        char16_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : (b & 0x0F);
        for (size_t k = 1; k < n; ++k) {
            c = static_cast<char16_t>(c << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F));
        }
        out += c;
        i += n;
    }
    return out;
}

// Each byte becomes exactly one UTF-16 unit, so an offset into the bytes is also an offset into
// the result. HitRowText depends on this for its hit range.
std::u16string FromLessonBytes(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) text.push_back(SearchChar(static_cast<uint8_t>(c)));
    return text;
}

// Widens char by char, which is right only for codes below 0x80.
std::u16string FromAscii(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

// 68849 as "68,849".
std::u16string Count(size_t n) {
    const std::string digits = std::to_string(n);
    std::u16string text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: for 68849 that is i = 2,
        // with 849 to come. The test i > 0 keeps 849 itself from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(u',');
        text.push_back(static_cast<char16_t>(digits[i]));
    }
    return text;
}

std::u16string Plural(size_t n, std::u16string_view one, std::u16string_view many) {
    // Zero takes the plural form, as in "0 hits".
    return Count(n) + u" " + Tr(n == 1 ? one : many);
}

}  // namespace

ListRow RowAt(const SearchList& list, std::span<const int32_t> firstRows, int32_t row) {
    if (row < 0 || firstRows.empty()) return {};
    // Finds the last heading at or before the row. With lessons of 2 and 3 hits, firstRows is {0,
    // 3}: row 4 gives lesson 1 and hit 4 - 3 - 1 = 0, while row 3 gives hit -1, the heading.
    const auto after = std::upper_bound(firstRows.begin(), firstRows.end(), row);
    if (after == firstRows.begin()) return {};
    const auto lesson = static_cast<int32_t>(after - firstRows.begin() - 1);
    const int32_t hit = row - firstRows[static_cast<size_t>(lesson)] - 1;
    // Catches rows past the last lesson in the table; for earlier lessons the next heading follows
    // directly on the last hit.
    if (hit >= static_cast<int32_t>(list.lessons[static_cast<size_t>(lesson)].hits.size())) {
        return {};
    }
    return {lesson, hit};
}

std::vector<int32_t> FirstRows(const SearchList& list, size_t lessons, int32_t* rowCount) {
    std::vector<int32_t> rows;
    // The caller may ask for more lessons than have been found so far.
    lessons = std::min(lessons, list.lessons.size());
    rows.reserve(lessons);
    int32_t row = 0;
    for (size_t i = 0; i < lessons; ++i) {
        rows.push_back(row);
        // One heading plus the hits: lessons of 2 and 3 hits start at rows 0 and 3, and the count
        // ends at 7.
        row += 1 + static_cast<int32_t>(list.lessons[i].hits.size());
    }
    *rowCount = row;
    return rows;
}

int32_t MoveToHitRow(const SearchList& list, std::span<const int32_t> firstRows, int32_t rowCount,
                     int32_t row, int32_t delta) {
    auto isHit = [&](int32_t r) { return RowAt(list, firstRows, r).hit >= 0; };
    int32_t first = -1;
    for (int32_t r = 0; r < rowCount && r < 2; ++r) {
        if (isHit(r)) {
            first = r;
            break;
        }
    }
    if (first < 0) return -1;           // every lesson has a hit, so row 1 is the first hit
    const int32_t last = rowCount - 1;  // the last lesson's last hit
    // Places the start one step outside the hits, so that a delta of +1 from no row lands on the
    // first hit and -1 on the last.
    if (row < 0 || row > last) row = delta > 0 ? first - 1 : last + 1;
    int32_t target = std::clamp(row + delta, first, last);
    // A heading row: on to the next hit in the direction of the move, or back when none is left.
    const int32_t step = delta < 0 ? -1 : 1;
    // With headings at rows 0 and 3, moving +1 from row 2 lands on 3 and goes on to 4; moving -1
    // from row 4 goes on to 2.
    while (!isHit(target)) {
        target += step;
        if (target < first || target > last) return std::clamp(target, first, last);
    }
    return target;
}

std::u16string LessonRowText(const ListedLesson& lesson) {
    std::u16string text;
    // Day 0 has no date to convert and no read mark to look up; the range line below is still
    // added.
    if (lesson.day == 0) {
        text = Tr(u"(no day in the next 19 years)");
    } else {
        uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
        // The title is written as lesson bytes, of which only the returned length counts, so it
        // goes through FromLessonBytes and not FromAscii.
        const int32_t length = FormatDateTitle(FixedToHebrew(lesson.day), title);
        const GregorianDate civil = FixedToGregorian(lesson.day);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(civil.year),
                      static_cast<int>(civil.month), static_cast<int>(civil.day));
        text =
            FromLessonBytes({reinterpret_cast<const char*>(title), static_cast<size_t>(length)}) +
            u" \u00B7 " + FromAscii(date);
        // Read marks are looked up only for days of today's cycle; other days get neither word.
        if (lesson.inTodaysCycle) {
            text +=
                Tr(IsDayRead(gReader.progress, lesson.day) ? u" \u00B7 read" : u" \u00B7 unread");
        }
    }
    if (!lesson.rangeLine.empty()) text += u" \u00B7 " + FromLessonBytes(lesson.rangeLine);
    return text;
}

std::u16string HitRowText(std::string_view line, const HitContext& hit, size_t* hitBegin,
                          size_t* hitEnd) {
    std::u16string text;
    if (hit.verse.valid()) {
        text = Utf8ToUtf16(FormatReference(hit.verse, TextLanguageOf(gReader.settings.text)));
        text += u" \u00B7 ";
    }
    // Reference and ellipsis must be in text before the hit range is taken, since text.size() is
    // what shifts it: after a prefix of 10 units, a hit at 4 to 7 of the line becomes 14 to 17.
    if (hit.cutBefore) text += u"\u2026";
    // No line (the text is no longer the one searched): no hit to mark either.
    *hitBegin = text.size() + std::min<size_t>(hit.hitBegin, line.size());
    *hitEnd = text.size() + std::min<size_t>(hit.hitEnd, line.size());
    text += FromLessonBytes(line);
    if (hit.cutAfter) text += u"\u2026";
    return text;
}

std::u16string SearchListStatus(const SearchList& list) {
    const std::u16string found =
        Fill(Tr(u"%1 in %2"), {Plural(list.hitCount, u"hit", u"hits"),
                               Plural(list.lessons.size(), u"lesson", u"lessons")});
    if (!SearchListDone(list)) {
        // An empty order would divide by zero, so it counts as 0 percent. The division rounds
        // down: 1 of 3 shows 33.
        const size_t percent = list.order.empty() ? 0 : list.searched * 100 / list.order.size();
        return Fill(Tr(u"Listing\u2026 %1 so far (%2% searched)"), {found, Count(percent)});
    }
    if (list.lessons.empty()) {
        // Quotes the needle and case choice kept in the list, which are those of this listing
        // whatever the settings hold.
        std::u16string shown = FromLessonBytes(list.needle);
        return Fill(Tr(list.matchCase ? u"No lesson holds \u201C%1\u201D (matching case)."
                                      : u"No lesson holds \u201C%1\u201D."),
                    {shown});
    }
    return found;
}
