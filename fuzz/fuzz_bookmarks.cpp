// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The stored "Bookmarks" value and the section index records, both arbitrary: loading, toggling,
// saving and building the branch must stay inside their buffers, and the branch must be well
// formed. Input: a 16-bit little-endian length, that many bytes of the stored value, then the
// index records (none when nothing follows).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "platform/headless/memory_registry.h"
#include "platform/headless/message_box.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

// Walks records as the section tree would; true when they run exactly to an end record that
// finishes the buffer.
bool EndsWithEndRecord(const uint8_t* p, size_t size) {
    size_t at = 0;
    while (at + 4 <= size) {
        const void* zero = std::memchr(p + at + 4, 0, size - at - 4);
        if (!zero) return false;
        const size_t next = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) + 1;
        if (p[at + 2] == 0) return next == size;
        at = next;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t storedLength = data[0] | data[1] << 8;
    if (storedLength > size - 2) storedLength = size - 2;
    const uint8_t* stored = data + 2;
    const uint8_t* index = stored + storedLength;
    const size_t indexLength = size - 2 - storedLength;

    ScopedService<MemoryRegistry> registry;
    ScopedService<RecordingMessageBoxes> boxes;
    registry.service.Set(SettingsKey, "Bookmarks", kRegBinary,
                         std::vector<uint8_t>(stored, stored + storedLength));
    gReader.bookmarks = BookmarkList{};
    LoadBookmarks();
    Check(gReader.bookmarks.count <= storedLength / 2);
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i) {
        Check(BookmarkAt(gReader.bookmarks, i) != 0);
    }

    // Toggle a few ids taken from the index bytes, answering from them too.
    for (size_t i = 0; i + 1 < indexLength && i < 8; i += 2) {
        gReader.day.lessonId = static_cast<LessonId>(index[i] | index[i + 1] << 8);
        boxes.service.answers = {static_cast<MbResult>(index[i] % 4)};
        ToggleBookmark(IsCurrentLessonBookmarked());
    }

    LessonText records;
    if (indexLength > 0) {
        records.bytes.reset(new uint8_t[indexLength]);
        std::memcpy(records.bytes.get(), index, indexLength);
        records.size = static_cast<uint32_t>(indexLength);
    }
    const uint8_t* given = records.data();
    const LessonText shown = AddBookmarkBranch(std::move(records));
    if (gReader.bookmarks.count == 0) {
        Check(shown.data() == given);
    } else if (shown.data() != given) {
        Check(shown.size >= 19 && shown.data()[0] == 0x77 && shown.data()[1] == 0x88);
        Check(EndsWithEndRecord(shown.data(), shown.size));
    }

    // The save changes the stored value only where the run changed the list, and the value
    // then holds the lessons of the list in memory.
    const std::vector<uint8_t> before(stored, stored + storedLength);
    const bool wrote = SaveBookmarks();
    const MemoryRegistryValue* saved = registry.service.FindValue(SettingsKey, "Bookmarks");
    Check(saved != nullptr);
    if (wrote) {
        Check(saved->data.size() % 2 == 0 && saved->data.size() >= 2);
        Check(saved->data[saved->data.size() - 1] == 0 && saved->data[saved->data.size() - 2] == 0);
    } else {
        Check(saved->data == before);
    }
    std::vector<LessonId> now, back;
    for (uint16_t i = 0; i < gReader.bookmarks.count; ++i)
        now.push_back(BookmarkAt(gReader.bookmarks, i));
    for (size_t i = 0; i + 1 < saved->data.size(); i += 2) {
        const auto id = static_cast<LessonId>(saved->data[i] | saved->data[i + 1] << 8);
        if (id == 0) break;
        back.push_back(id);
    }
    // The same lessons; one removed and added again keeps its stored place, and a stored
    // entry twice over that the run left stays so.
    for (std::vector<LessonId>* ids : {&now, &back}) {
        std::sort(ids->begin(), ids->end());
        ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    }
    Check(back == now);
    FreeBookmarks();
    return 0;
}
