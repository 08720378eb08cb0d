// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The device file of a sync folder: one a device, written by that device alone, holding for each
// day's read mark and skip mark, each bookmark, note and highlight the last change it knows (set
// or cleared)
// with the hybrid logical clock stamp of that change. Merging keeps, for every entry, the change
// with the greatest stamp; the stamps are totally ordered, so any set of files merges to one result
// in any order.
#pragma once
#ifndef DAYLEAF_SEES_NOTES
#error "notes/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kDeviceFileVersion = 1;
inline constexpr size_t kDeviceFileLimit = 16u << 20;  // bytes; a larger file is not ours
inline constexpr std::string_view kDeviceFileSuffix = ".dayleaf-sync.json";

// A hybrid logical clock reading: wall milliseconds that never go backwards on one device, a
// counter for changes within one millisecond, and the device as the last tie-break.
struct SyncStamp {
    int64_t ms = 0;
    uint32_t count = 0;
    std::string device;
    auto operator<=>(const SyncStamp&) const = default;
};

struct SyncEntry {
    bool on = false;  // the mark set, the bookmark present; false: cleared (a dated deletion)
    SyncStamp stamp;
    std::string value;  // what is set: a note as a notes file of one note, a colour's name
    bool operator==(const SyncEntry&) const = default;
};

// Keys: a day as "YYYY-MM-DD"; a bookmark as its lesson id in decimal; a note by its id; a
// highlight by its verse, "Gen.1.1".
using SyncEntries = std::map<std::string, SyncEntry>;

struct DeviceFile {
    std::string device;   // 16 hexadecimal digits
    std::string host;     // readable, for messages only
    int64_t clockMs = 0;  // the clock: the greatest stamp made or seen
    uint32_t clockCount = 0;
    SyncEntries marks;
    SyncEntries skips;  // by day as marks; a file without any (an older program's) holds none
    SyncEntries bookmarks;
    SyncEntries notes;
    SyncEntries highlights;
};

enum class DeviceParse : uint8_t {
    Ok,
    Damaged,  // cut short, not JSON, or not a device file: *error says why
    Newer,    // a later format than this program reads
};
// Never throws and never reads past `bytes`. Entries this version does not understand are
// dropped, the rest kept.
DeviceParse ParseDeviceFile(std::string_view bytes, DeviceFile* out, std::string* error);
std::string SerialiseDeviceFile(const DeviceFile& file);

// Whether a key is one this version writes ("YYYY-MM-DD" digits; a lesson id 1..65535).
bool IsSyncDayKey(std::string_view key);
bool IsSyncBookmarkKey(std::string_view key);
bool IsSyncNoteKey(std::string_view key);
bool IsSyncHighlightKey(std::string_view key);
struct VersePlace;
std::string SyncHighlightKey(const VersePlace& place);

// The next stamp of `file`'s device at wall time `wallMs`: never at or below the clock, which it
// advances.
SyncStamp NextStamp(DeviceFile* file, int64_t wallMs);
// Moves the clock up to a stamp seen elsewhere, so that this device's later changes beat it
// however wrong its own wall clock is.
void SeeStamp(DeviceFile* file, const SyncStamp& stamp);

// Records this device's current state for the keys of `kind` (file->marks, skips or bookmarks):
// every key whose state differs from the entry (no entry: off) gets a change stamped now.
// A key `holds` refuses (a day this device does not keep) is never taken for cleared here. Gives
// the number of changes recorded.
int RecordState(DeviceFile* file, SyncEntries* kind, const std::vector<std::string>& onKeys,
                int64_t wallMs, const std::function<bool(const std::string&)>& holds = {});
// The same for entries that carry a value: a key whose value changed is a change too.
int RecordValues(DeviceFile* file, SyncEntries* kind, const std::map<std::string, std::string>& on,
                 int64_t wallMs);

// What a merge of one file took from it.
struct MergeCount {
    int marks = 0;
    int skips = 0;
    int bookmarks = 0;
    int notes = 0;  // notes and highlights
};
// Takes every entry of `from` whose stamp is greater than `into`'s for the key, and sees its
// stamps. Commutative, associative and idempotent over the entries.
MergeCount MergeDeviceFile(DeviceFile* into, const DeviceFile& from);

// The keys that are on.
std::vector<std::string> OnKeys(const SyncEntries& entries);

// A file name for the device: the host name cut to letters, digits, '-' and '_' (so no name a
// host gives can reach outside the folder), the device id and kDeviceFileSuffix.
std::string DeviceFileName(std::string_view host, std::string_view device);
