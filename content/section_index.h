// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Table-of-contents records: the packed record list that the stored index and the bookmark
// branch are written in, read with bounds checks and written back.
#pragma once
#ifndef DAYLEAF_SEES_CONTENT
#error "content/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

inline constexpr uint16_t kIndexBranchBit = 0x8000;  // value of a branch node
inline constexpr uint16_t kIndexLessonBit = 0x4000;  // value of a lesson node; bits 0-13 its id
inline constexpr uint16_t kIndexIdMask = 0x3FFF;

struct IndexRecord {
    uint16_t value = 0;  // little-endian on disk
    uint8_t style = 0;   // 0 only in the end record
    uint8_t level = 0;   // 1 top level, 2 and 3 below
    std::string label;   // 8-bit text, no 0 byte

    friend bool operator==(const IndexRecord&, const IndexRecord&) = default;
};

inline bool IsIndexBranch(uint16_t value) { return (value & kIndexBranchBit) != 0; }
inline bool IsIndexLesson(uint16_t value) {
    return (value & (kIndexBranchBit | kIndexLessonBit)) == kIndexLessonBit;
}
inline LessonId IndexNodeLesson(uint16_t value) {
    return static_cast<LessonId>(value & kIndexIdMask);
}

// A lesson entry's label that names no book, only a span within the book it stands under
// ("1:1\x96" "3:24", "24:1\x96" "67"): it holds no letter. Empty labels are not spans.
bool IsSpanLabel(std::string_view label);

// The records with each lesson entry's span label preceded by the label of the record it stands
// under (the nearest one before it at a lower level) and a space, so that the entry still names
// its book when it is read away from its branch.
void PutBooksInLabels(std::vector<IndexRecord>* records);

struct IndexParse {
    std::vector<IndexRecord> records;  // every complete record before the end record
    bool ended = false;                // an end record (style 0) was found
    size_t size = 0;                   // bytes taken, the end record included when found
};

// Reads the record at *offset and moves *offset past it. Returns false, leaving *offset alone,
// when the record's four fixed bytes or its label's 0 byte lie beyond the buffer.
bool ReadIndexRecord(std::span<const uint8_t> bytes, size_t* offset, IndexRecord* out);

// Reads records up to and including the first one whose style is 0, or as far as complete
// records reach when the buffer ends first (then `ended` is false).
IndexParse ParseIndex(std::span<const uint8_t> bytes);

// Appends one record. Bytes after a 0 byte in the label are not written.
void AppendIndexRecord(std::vector<uint8_t>& out, const IndexRecord& record);

// The records followed by the end record (five zero bytes).
std::vector<uint8_t> WriteIndex(std::span<const IndexRecord> records);
