// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Test helpers for the edition the build carries: a lesson's decoded bytes, the records of a
// container, where in the text a lesson's first line says it starts and ends, and the shape of
// a day-31 lesson.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "content/lesson_store.h"
#include "content/section_index.h"
#include "platform/resources.h"
#include "tools/convert/sword_text.h"

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

// The decoded bytes of a lesson, without the byte LoadLesson adds; empty when it does not load.
inline std::vector<uint8_t> Decoded(LessonId id) {
    const LessonText text = LoadLesson(id);
    if (!text) return {};
    return std::vector<uint8_t>(text.data(), text.data() + text.size - 2);
}

struct ContainerRecords {
    int count;
    size_t terminatorAt;  // offset of the zero-length record that closes the area
};

// Walks a container's record area; the caller has checked that the area lies inside the block.
inline ContainerRecords CountContainerRecords(const ResourceBlock& block) {
    const size_t area = Be16(block.bytes);
    ContainerRecords r{0, 6};
    while (r.terminatorAt + 4 <= 6 + area && Be16(block.bytes + r.terminatorAt) != 0) {
        r.terminatorAt += 4 + Be16(block.bytes + r.terminatorAt);
        ++r.count;
    }
    return r;
}

// The book whose title, and a space, `text` opens with (of titles that both match, the longer);
// -1 for none. *length is the title's length.
inline int BookAtStart(const std::string& text, size_t* length) {
    int best = -1;
    *length = 0;
    for (size_t b = 0; b < HebrewBooks().size(); ++b) {
        const std::string title(HebrewBooks()[b].title);
        if (text.rfind(title + " ", 0) == 0 && title.size() > *length) {
            best = static_cast<int>(b);
            *length = title.size();
        }
    }
    return best;
}

// (book, chapter, verse) where a lesson's first line ("Genesis 1:1–3:24") starts; book -1 when
// the line names no book and verse.
inline std::tuple<int, int, int> RangeStart(const std::string& range) {
    size_t length = 0;
    const int book = BookAtStart(range, &length);
    int chapter = 0, verse = 0;
    if (book < 0 || std::sscanf(range.c_str() + length, " %d:%d", &chapter, &verse) != 2) {
        return {-1, 0, 0};
    }
    return {book, chapter, verse};
}

// Where the same line ends, after its Windows-1252 en dash: "Ruth 1:1–22" ends at Ruth 1:22,
// "Genesis 1:1–3:24" at Genesis 3:24, "Obadiah 1:1–Jonah 4:11" at Jonah 4:11; book -1 when the
// line has no such end.
inline std::tuple<int, int, int> RangeEnd(const std::string& range) {
    auto [book, chapter, verse] = RangeStart(range);
    const size_t dash = range.find('\x96');
    if (book < 0 || dash == std::string::npos) return {-1, 0, 0};
    std::string end = range.substr(dash + 1);
    size_t length = 0;
    const int endBook = BookAtStart(end, &length);
    if (endBook >= 0) {
        book = endBook;
        end.erase(0, length + 1);
    }
    char rest = 0;
    // Into fresh numbers: a scan that fails after its first field has still stored it.
    int endChapter = 0, endVerse = 0;
    if (std::sscanf(end.c_str(), "%d:%d%c", &endChapter, &endVerse, &rest) == 2) {
        return {book, endChapter, endVerse};
    }
    if (endBook < 0 && std::sscanf(end.c_str(), "%d%c", &endVerse, &rest) == 1) {
        return {book, chapter, endVerse};
    }
    return {-1, 0, 0};
}

// A lesson's first paragraph (its range line) and the paragraph records after it, without the
// end byte and the two bytes that follow it; empty when the lesson has no whole first paragraph.
inline std::pair<std::string, std::vector<uint8_t>> SplitRangeLine(
    const std::vector<uint8_t>& lesson) {
    if (lesson.size() < 6 || lesson[0] != 0xA2) return {};
    size_t end = 2;
    while (end < lesson.size() && lesson[end] != 0) ++end;
    if (end + 4 > lesson.size()) return {};
    return {std::string(lesson.begin() + 2, lesson.begin() + static_cast<long>(end)),
            std::vector<uint8_t>(lesson.begin() + static_cast<long>(end) + 1, lesson.end() - 3)};
}

// Whether a day-31 lesson joins the lessons of days 29 and 30: one range line from where day 29
// starts to where day 30 ends, then the texts of both after their own range lines.
inline testing::AssertionResult JoinsTheTwoDays(const std::vector<uint8_t>& day31,
                                                const std::vector<uint8_t>& day29,
                                                const std::vector<uint8_t>& day30) {
    const auto [range, text] = SplitRangeLine(day31);
    const auto [range29, text29] = SplitRangeLine(day29);
    const auto [range30, text30] = SplitRangeLine(day30);
    if (range.empty() || range29.empty() || range30.empty()) {
        return testing::AssertionFailure() << "a lesson without a range line";
    }
    if (RangeStart(range) != RangeStart(range29) || RangeEnd(range) != RangeEnd(range30) ||
        std::get<0>(RangeEnd(range)) < 0) {
        return testing::AssertionFailure() << "range line \"" << range << "\" for \"" << range29
                                           << "\" and \"" << range30 << "\"";
    }
    std::vector<uint8_t> both = text29;
    both.insert(both.end(), text30.begin(), text30.end());
    if (text != both) return testing::AssertionFailure() << "not the texts of days 29 and 30";
    return testing::AssertionSuccess();
}

// Where a lesson comes in its cycle, which begins on 19 Kislev: Kislev from the 19th, Tevet to
// Adar (Adar II after Adar I), Nisan to Cheshvan, Kislev to the 18th; day 31 after day 30.
inline int CyclePosition(LessonId id) {
    const int month = (id >> 8) & 0xF, day = id & 0x1F;
    if (month == 9 && day < 19) return 13 * 32 + day;
    return (month >= 9 ? month - 9 : month + 4) * 32 + day;
}

// The lesson entries of a table of contents in tree order, after checking its shape: three
// parts at the top, groups and books as branches below them, every lesson directly under a book
// (a branch with no branch below it), branches counting down from 0xBFFE.
inline std::vector<LessonId> IndexLessons(const IndexParse& index) {
    std::vector<LessonId> lessons;
    uint16_t nextBranch = 0xBFFE;
    int parts = 0;
    uint8_t bookLevel = 0;  // level of the branch the lessons now follow; 0: none
    for (size_t i = 0; i < index.records.size(); ++i) {
        const IndexRecord& r = index.records[i];
        const uint8_t previous = i == 0 ? 0 : index.records[i - 1].level;
        EXPECT_TRUE(r.level >= 1 && r.level <= previous + 1) << r.label;
        if (i > 0) {
            EXPECT_NE(r.value, index.records[i - 1].value) << r.label;
        }
        if (IsIndexBranch(r.value)) {
            EXPECT_EQ(r.value, nextBranch--) << r.label;
            EXPECT_EQ(r.style, r.level == 1 ? 0x8C : 0x01) << r.label;
            parts += r.level == 1;
            bookLevel = r.level;
            continue;
        }
        EXPECT_TRUE(IsIndexLesson(r.value)) << r.label;
        EXPECT_EQ(r.style, 0x01) << r.label;
        EXPECT_EQ(r.level, bookLevel + 1) << r.label << ": lessons sit right under their book";
        lessons.push_back(IndexNodeLesson(r.value));
    }
    EXPECT_EQ(parts, 3);  // Torah, Prophets, Writings
    return lessons;
}

// Whether ids come each once and in the order of their cycle.
inline bool InCycleOrder(const std::vector<LessonId>& ids) {
    for (size_t i = 1; i < ids.size(); ++i) {
        if (CyclePosition(ids[i - 1]) >= CyclePosition(ids[i])) return false;
    }
    return true;
}
