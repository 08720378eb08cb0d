// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The lesson store: finds a lesson's record in the embedded containers and decodes it
// (PalmDoc LZ77) into a fresh buffer that the caller owns.
#pragma once
#ifndef DAYLEAF_SEES_CONTENT
#error "content/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <span>

#include "platform/types.h"

enum class LoadFailure : int {
    NoResource = 1,    // no RCDATA resource with the computed number
    Unavailable = 2,   // size 0, bytes not to be had, or no memory for the output
    NoRecord = 3,      // negative index, area below 5 bytes, or the records end first
    BadRecord = 4,     // no source bytes, a decoded length of 0, or a copy of distance 0 or
                       // from before the output start
    SizeMismatch = 5,  // the compressed bytes ran out before n bytes were produced (also
                       // inside a token's operand bytes)
};

// A decoded lesson (or index): n decoded bytes followed by two 0 bytes, in one allocation.
struct LessonText {
    std::unique_ptr<uint8_t[]> bytes;
    uint32_t size = 0;  // bytes allocated: decoded length + 2

    explicit operator bool() const { return bytes != nullptr; }
    const uint8_t* data() const { return bytes.get(); }
    std::span<const uint8_t> span() const { return {bytes.get(), size}; }
};

// One record of a container, once found. `source` holds exactly compressedLength bytes.
struct LessonRecord {
    const uint8_t* source = nullptr;
    uint16_t compressedLength = 0;  // L
    uint16_t decodedLength = 0;     // n
};

struct ResourceSlot {
    uint16_t resource;
    int32_t record;
};

// The table of contents of the leap-cycle lessons, whose nodes carry leap-cycle ids. Like
// IndexLessonId (resource 32767, record 0) it bypasses the day mapping: resource 32766, record 0.
inline constexpr LessonId LeapIndexLessonId = 31766;

// Resource number and record index of a lesson id (IndexLessonId: resource 32767, record 0;
// LeapIndexLessonId: resource 32766, record 0). The id must not be 0.
ResourceSlot LessonResourceSlot(LessonId id);

// Decodes the lesson of `id`. Returns no buffer on failure and then writes the code to *failure
// when given; on success *failure is untouched. Id 0 gives no buffer and writes no code.
LessonText LoadLesson(LessonId id, LoadFailure* failure = nullptr);

// `area` is the container's bytes from offset 6 as far as they exist; areaLength is the value
// stored at offset 0 (the walk never goes past either). Decodes record `index`; a record that
// claims more compressed bytes than there are is decoded from those present.
LessonText FindLessonRecord(std::span<const uint8_t> area, uint32_t areaLength, int32_t index,
                            LoadFailure* failure = nullptr);

// Decodes one record into n + 2 bytes. Never reads outside source[0, L) nor writes outside the
// output. A "UnCompress() buffer error!" box is shown when the input runs out first.
LessonText Decompress(const LessonRecord& record, LoadFailure* failure = nullptr);
