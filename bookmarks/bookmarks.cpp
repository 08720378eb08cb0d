// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The bookmark list, its registry value and its section index branch.
#include "bookmarks/bookmarks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/current_day.h"
#include "content/section_index.h"
#include "platform/message_box.h"
#include "settings/setting_store.h"

// Keeps the bookmarked lesson ids in one block of 16-bit entries closed by a 0 entry, and moves
// them between the settings, memory and the section index. LoadBookmarks fills the block and notes
// the stored ids in `saved`; adding, removing and toggling then change memory alone. SaveBookmarks
// works out what differs from `saved` and applies just that to the stored value. FreeBookmarks
// shuts saving off until the next load. AddBookmarkBranch reads the list to put a branch of lesson
// nodes in front of the index records.
BookmarkList gBookmarks;

namespace {

constexpr char kBookmarksValue[] = "Bookmarks";
// A whole record in the layout ReadRecordAt reads, its label's 0 byte included, so sizeof is its
// full length. Its level byte, 1, is below kBookmarkLevel, which puts the nodes written after it
// under this one.
constexpr uint8_t kBranchHead[] = {0x77, 0x88, 0xC1, 0x01, 'B', 'o', 'o',
                                   'k',  'm',  'a',  'r',  'k', 's', 0};
constexpr uint8_t kBookmarkStyle = 0x81;
constexpr uint8_t kBookmarkLevel = 2;
constexpr size_t kEndRecord = 5;
constexpr uint16_t kLessonNodeBit = 0x4000;

// One whole index record at `offset`: its value and style, and its length (label + 5). False
// when its four fixed bytes or its label's 0 byte lie beyond the buffer.
bool ReadRecordAt(std::span<const uint8_t> bytes, size_t offset, uint16_t* value, uint8_t* style,
                  size_t* length) {
    // The offset is compared first, as the subtraction would wrap for one beyond the buffer.
    if (offset > bytes.size() || bytes.size() - offset < 4) return false;
    const uint8_t* p = bytes.data() + offset;
    const void* end = std::memchr(p + 4, 0, bytes.size() - offset - 4);
    if (!end) return false;
    *value = static_cast<uint16_t>(p[0] | p[1] << 8);
    *style = p[2];
    *length = static_cast<size_t>(static_cast<const uint8_t*>(end) - p) + 1;
    return true;
}

// Low byte first on any host: 34 12 reads as 0x1234. No bounds check, so the caller must know that
// entry i lies in the block.
uint16_t UnitAt(const uint8_t* bytes, size_t i) {
    return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void PutUnit(uint8_t* bytes, size_t i, uint16_t value) {
    bytes[2 * i] = static_cast<uint8_t>(value);
    bytes[2 * i + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

LessonId BookmarkAt(const BookmarkList& list, uint16_t i) { return UnitAt(list.entries.get(), i); }

namespace {}  // namespace

// The lesson ids of a stored list, up to its first 0 entry or its end.
std::vector<LessonId> StoredIds(std::span<const uint8_t> bytes) {
    std::vector<LessonId> ids;
    // An odd last byte is ignored, and the cap keeps the number of ids within the 16-bit count.
    // The bytes 08 07 0c 07 00 00 give 0x0708 and 0x070c.
    for (size_t i = 0; i + 1 < bytes.size() && ids.size() < 0xFFFF; i += 2) {
        const auto id = static_cast<LessonId>(bytes[i] | bytes[i + 1] << 8);
        if (id == 0) break;
        ids.push_back(id);
    }
    return ids;
}

std::vector<LessonId> ListedIds() {
    std::vector<LessonId> ids;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) ids.push_back(BookmarkAt(gBookmarks, i));
    return ids;
}

bool Holds(const std::vector<LessonId>& ids, LessonId id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void LoadBookmarks() {
    uint32_t length = 0;
    CheckedPtr<uint8_t> stored = ReadSettingBlob(kBookmarksValue, nullptr, &length);
    gBookmarks.entries.reset();
    gBookmarks.count = 0;
    gBookmarks.released = false;
    gBookmarks.saved.clear();
    if (!stored) return;
    gBookmarks.saved = StoredIds({stored.get(), length});
    const size_t units = length / 2;
    size_t n = 0;
    while (n < units && n < 0xFFFF && UnitAt(stored.get(), n) != 0) ++n;
    // Either a 0 entry was found at n or the cap was reached; both leave a slot at n, so the block
    // is taken over without a copy.
    if (n < units) {
        PutUnit(stored.get(), n, 0);  // the 0 entry, inside the stored bytes
        gBookmarks.entries = std::move(stored);
    } else if (n > 0) {
        // No 0 entry within the value: a block with room for one.
        CheckedPtr<uint8_t> block = CheckedAllocArray<uint8_t>((n + 1) * 2);
        if (!block) return;
        std::memcpy(block.get(), stored.get(), n * 2);
        PutUnit(block.get(), n, 0);
        gBookmarks.entries = std::move(block);
    }
    gBookmarks.count = static_cast<uint16_t>(n);
}

// True only when the value was written; false also means that there was nothing to write. Only
// membership counts, so a bookmark removed and added again causes no write.
bool SaveBookmarks() {
    // FreeBookmarks leaves the list empty, and without this test every saved id would count as
    // removed.
    if (gBookmarks.released) return false;
    const std::vector<LessonId> now = ListedIds();
    std::vector<LessonId> added, removed;
    for (const LessonId id : now) {
        if (!Holds(gBookmarks.saved, id)) added.push_back(id);
    }
    for (const LessonId id : gBookmarks.saved) {
        if (!Holds(now, id)) removed.push_back(id);
    }
    if (added.empty() && removed.empty()) return false;
    // The edit changes the value it is handed instead of replacing it with the list in memory, so
    // ids found only there survive. With saved 5, 7 and now 7, 9, a current value of 5, 7, 8
    // becomes 7, 8, 9.
    const RegistryEdit edit = [added, removed](const RegistryValueData* current,
                                               RegistryValueData* out) {
        std::vector<LessonId> ids;
        if (current) ids = StoredIds(current->data);
        std::erase_if(ids, [&](LessonId id) { return Holds(removed, id); });
        for (const LessonId id : added) {
            if (!Holds(ids, id) && ids.size() < 0xFFFF) ids.push_back(id);
        }
        out->type = kRegBinary;
        // The extra zeroed entry is the closing 0: three ids take 8 bytes, and an emptied list is
        // stored as two 0 bytes.
        out->data.assign((ids.size() + 1) * 2, 0);
        for (size_t i = 0; i < ids.size(); ++i) PutUnit(out->data.data(), i, ids[i]);
        return true;
    };
    if (!EditSetting(kBookmarksValue, edit)) return false;
    // Set only after a successful edit, so a failed save is tried again with the same differences.
    // It takes `now`, not the merged ids, or the next save would remove those that only the store
    // holds.
    gBookmarks.saved = now;
    return true;
}

void FreeBookmarks() {
    gBookmarks.entries.reset();
    gBookmarks.count = 0;
    gBookmarks.released = true;
}

void AddBookmark(LessonId id) {
    // A 0 would end the list early when it is next read.
    if (id == 0) return;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) {
        if (BookmarkAt(gBookmarks, i) == id) return;
    }
    if (gBookmarks.count == 0xFFFF) return;
    const size_t count = gBookmarks.count;
    // Room for the old entries, the new one and the closing 0: 8 bytes when count is 2. The old
    // block stays in place until this one is filled, so a failed allocation changes nothing.
    CheckedPtr<uint8_t> block(static_cast<uint8_t*>(std::malloc((count + 2) * 2)));
    if (!block) return;
    if (count > 0) std::memcpy(block.get(), gBookmarks.entries.get(), count * 2);
    PutUnit(block.get(), count, id);
    PutUnit(block.get(), count + 1, 0);
    gBookmarks.entries = std::move(block);
    ++gBookmarks.count;
}

// Closes the gaps in place, dropping every entry equal to id. `kept` never passes i, so no unread
// entry is overwritten: removing 7 from 5, 7, 9 leaves 5, 9, 0 and a count of 2.
void RemoveBookmark(LessonId id) {
    if (!gBookmarks.entries) return;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) {
        const LessonId entry = BookmarkAt(gBookmarks, i);
        if (entry != id) PutUnit(gBookmarks.entries.get(), kept++, entry);
    }
    PutUnit(gBookmarks.entries.get(), kept, 0);
    gBookmarks.count = kept;
}

// `bookmarked` is the state before the toggle: false adds the current lesson, true removes it,
// after a question unless that is turned off.
void ToggleBookmark(bool bookmarked) {
    const LessonId id = gCurrentDay.lessonId;
    if (!bookmarked) {
        AddBookmark(id);
        return;
    }
    if (!gBookmarks.dontAskAgain) {
        switch (ShowMessageBox(MbOwner::MainWindow, kRemoveBookmarkText, kBookmarkCaption,
                               MbIcon::None, MbButtons::YesNoCancel)) {
            case MbResult::No: return;
            // Cancel removes the bookmark as well, and stops the question from being asked on
            // later removals.
            case MbResult::Cancel: gBookmarks.dontAskAgain = true; break;
            default: break;
        }
    }
    RemoveBookmark(id);
}

bool IsCurrentLessonBookmarked() {
    const LessonId id = gCurrentDay.lessonId;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) {
        if (BookmarkAt(gBookmarks, i) == id) return true;
    }
    return false;
}

// Takes over `records` and hands them back unchanged when there are no bookmarks, the result would
// be too large or memory runs out. Otherwise the new buffer holds the branch head, its nodes, the
// old whole records and a fresh end record.
LessonText AddBookmarkBranch(LessonText records) {
    if (!gBookmarks.entries || gBookmarks.count == 0) return records;

    constexpr size_t kNone = SIZE_MAX;
    // The whole records before the end record, with their offsets and the record each one
    // stands under (the nearest one before it at a lower level).
    struct Found {
        size_t offset;
        size_t length;  // label + 5
        uint16_t value;
        uint8_t level;
        size_t parent;  // its position in `index`, or kNone
    };
    std::vector<Found> index;
    size_t indexBytes = 0;
    if (records) {
        const std::span<const uint8_t> bytes = records.span();
        uint16_t value;
        uint8_t style;
        size_t length;
        std::vector<size_t> open;  // the chain of records the next one may stand under
        // Stops at the end record, whose style is 0, or at a record that is cut short; indexBytes
        // then covers just the whole records before it.
        while (ReadRecordAt(bytes, indexBytes, &value, &style, &length) && style != 0) {
            // Popping every record at the same or a higher level leaves the parent on top: levels
            // 1, 2, 2, 1 get the parents none, 0, 0, none.
            const uint8_t level = bytes[indexBytes + 3];
            while (!open.empty() && index[open.back()].level >= level) open.pop_back();
            index.push_back({indexBytes, length, value, level, open.empty() ? kNone : open.back()});
            open.push_back(index.size() - 1);
            indexBytes += length;
        }
    }
    const auto labelOf = [&](const Found& f) {
        return std::string_view(reinterpret_cast<const char*>(records.data() + f.offset + 4),
                                f.length - 5);
    };

    // One lesson node per bookmark that has a record of its own, in list order. An entry
    // labelled only by its span within its book gets the book's label in front, as the branch
    // gathers lessons of many books.
    struct Entry {
        uint16_t value;
        std::string label;
    };
    std::vector<Entry> branch;
    size_t branchBytes = sizeof kBranchHead;
    for (uint16_t i = 0; i < gBookmarks.count; ++i) {
        // Index records carry the id with this bit set, so bookmark 5 is looked up as 0x4005.
        const auto value = static_cast<uint16_t>(BookmarkAt(gBookmarks, i) | kLessonNodeBit);
        for (const Found& f : index) {
            if (f.value != value) continue;
            std::string label(labelOf(f));
            if (IsSpanLabel(label) && f.parent != kNone) {
                const std::string_view book = labelOf(index[f.parent]);
                if (!book.empty()) label = std::string(book) + " " + label;
            }
            // Must match what the writing loop below puts out per node: four fixed bytes, the
            // label and its 0.
            branchBytes += label.size() + 5;
            branch.push_back({value, std::move(label)});
            break;
        }
    }

    const size_t total = branchBytes + indexBytes + kEndRecord;
    if (total > UINT32_MAX) return records;
    std::unique_ptr<uint8_t[]> joined(new (std::nothrow) uint8_t[total]);
    if (!joined) return records;
    uint8_t* out = joined.get();
    std::memcpy(out, kBranchHead, sizeof kBranchHead);
    out += sizeof kBranchHead;
    for (const Entry& e : branch) {
        out[0] = static_cast<uint8_t>(e.value);
        out[1] = static_cast<uint8_t>(e.value >> 8);
        out[2] = kBookmarkStyle;
        out[3] = kBookmarkLevel;
        std::memcpy(out + 4, e.label.data(), e.label.size());
        out[4 + e.label.size()] = 0;
        out += e.label.size() + 5;
    }
    // `records` may be empty, with no data to copy from.
    if (indexBytes > 0) std::memcpy(out, records.data(), indexBytes);
    out += indexBytes;
    std::memset(out, 0, kEndRecord);

    LessonText result;
    result.bytes = std::move(joined);
    result.size = static_cast<uint32_t>(total);
    return result;  // the index records go with `records`
}
