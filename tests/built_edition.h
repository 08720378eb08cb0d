// Test helpers for the edition the build carries: a lesson's decoded bytes, the records of a
// container, and where in the text a lesson's first line says it starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "content/lesson_store.h"
#include "platform/resources.h"
#include "tools/convert/sword_text.h"

inline uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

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

// (book, chapter, verse) where a lesson's first line ("Genesis 1:1–3:24") starts; book -1 when
// the line names no book and verse. Of titles that both match, the longer wins.
inline std::tuple<int, int, int> RangeStart(const std::string& range) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t b = 0; b < HebrewBooks().size(); ++b) {
        const std::string title(HebrewBooks()[b].title);
        if (range.rfind(title + " ", 0) == 0 && title.size() > bestLength) {
            best = static_cast<int>(b);
            bestLength = title.size();
        }
    }
    int chapter = 0, verse = 0;
    if (best < 0 || std::sscanf(range.c_str() + bestLength, " %d:%d", &chapter, &verse) != 2) {
        return {-1, 0, 0};
    }
    return {best, chapter, verse};
}
