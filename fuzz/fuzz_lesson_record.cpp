// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a container area: the record walk and the decoder must stay inside the
// bytes given and inside their output whatever they hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "content/lesson_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // First byte: the record index (a few negative ones too); next two: the area length.
    if (size < 3) return 0;
    const int32_t index = static_cast<int32_t>(data[0] % 16) - 2;
    const uint32_t areaLength = static_cast<uint32_t>(data[1] << 8 | data[2]);
    // An exact-size copy, so that a read past the area is a heap overflow.
    const std::vector<uint8_t> area(data + 3, data + size);
    LoadFailure failure = static_cast<LoadFailure>(0);
    LessonText text = FindLessonRecord(area, areaLength, index, &failure);
    if (text) {
        // Touch every byte handed out, the two trailing zeros included.
        volatile uint8_t sink = 0;
        for (uint32_t i = 0; i < text.size; ++i) sink = sink ^ text.data()[i];
        if (text.data()[text.size - 1] != 0 || text.data()[text.size - 2] != 0) __builtin_trap();
        if (failure != static_cast<LoadFailure>(0)) __builtin_trap();
    } else if (failure == static_cast<LoadFailure>(0)) {
        __builtin_trap();  // a failure must say why
    }

    // The same bytes as one bare record, with the first two as its decoded length.
    const uint16_t n = static_cast<uint16_t>(data[1] << 8 | data[2]);
    if (!area.empty()) {
        const auto length = static_cast<uint16_t>(std::min<size_t>(area.size(), 0xFFFF));
        LessonRecord record{area.data(), length, n};
        LessonText bare = Decompress(record);
        if (bare && bare.size != n + 2u) __builtin_trap();
    }
    return 0;
}
