// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a sync folder's device file: the reader stays inside them and never throws;
// what it reads is written back and read the same; merging it into a device changes nothing a
// second time and keeps every stamp at least as great as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "notes/sync_file.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    DeviceFile file;
    std::string error;
    const DeviceParse parsed = ParseDeviceFile(bytes, &file, &error);
    if (parsed != DeviceParse::Ok) {
        Check(!error.empty());
        return 0;
    }
    for (const auto& [key, entry] : file.marks) Check(IsSyncDayKey(key));
    for (const auto& [key, entry] : file.skips) Check(IsSyncDayKey(key));
    for (const auto& [key, entry] : file.bookmarks) Check(IsSyncBookmarkKey(key));
    for (const auto& [key, entry] : file.notes) Check(IsSyncNoteKey(key));
    for (const auto& [key, entry] : file.highlights) Check(IsSyncHighlightKey(key));

    DeviceFile again;
    Check(ParseDeviceFile(SerialiseDeviceFile(file), &again, nullptr) == DeviceParse::Ok);
    Check(again.marks == file.marks && again.skips == file.skips &&
          again.bookmarks == file.bookmarks && again.notes == file.notes &&
          again.highlights == file.highlights && again.device == file.device);

    DeviceFile mine;
    mine.device = "00000000000000ff";
    RecordState(&mine, &mine.marks, {"2027-01-04"}, 1000);
    RecordState(&mine, &mine.skips, {"2027-01-03"}, 1000);
    const SyncEntries before = mine.marks;
    const SyncEntries skipsBefore = mine.skips;
    MergeDeviceFile(&mine, file);
    const SyncEntries once = mine.marks;
    const SyncEntries skipsOnce = mine.skips;
    const MergeCount second = MergeDeviceFile(&mine, file);
    Check(second.marks == 0 && second.skips == 0 && second.bookmarks == 0 && second.notes == 0 &&
          mine.marks == once && mine.skips == skipsOnce);
    for (const auto& [key, entry] : before) Check(!(mine.marks.at(key).stamp < entry.stamp));
    for (const auto& [key, entry] : skipsBefore) Check(!(mine.skips.at(key).stamp < entry.stamp));
    // A change made now beats everything seen.
    const SyncStamp next = NextStamp(&mine, 0);
    for (const auto& [key, entry] : mine.marks) Check(entry.stamp < next);
    for (const auto& [key, entry] : mine.skips) Check(entry.stamp < next);
    return 0;
}
