// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The sync folder: this home's read marks, skips, bookmarks and notes merged with every device file
// in a folder the user shares between machines, the merge kept in the settings and the notes file,
// and this device's own file rewritten. The reader and the terminal companion share it.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What one other device's file brought.
struct SyncArrival {
    std::string host;  // as the file names it, else its file name
    int marks = 0;
    int skips = 0;  // days skipped or unskipped
    int bookmarks = 0;
    int notes = 0;  // notes and highlights
};

struct SyncReport {
    bool ran = false;
    bool ok = false;
    bool changed = false;  // this home's marks, skips, bookmarks or notes took something in
    std::vector<SyncArrival> arrivals;  // one per device file read, by file name
    std::vector<std::string> skipped;   // one message per file not read (which, why)
    std::string failure;                // why nothing was saved; empty on success
};

// The stored text value "SyncFolder"; empty: off. Reads the installed registry.
std::string StoredSyncFolder();
// Stores it (empty turns the folder off); false when the registry refused the write.
bool StoreSyncFolder(std::string_view folder);

// Merges once, over the state as loaded from the installed registry (gReader.progress,
// gBookmarks, gNotes beside the settings): records that state as this device's changes
// (stamped with wallMs), merges the folder's device files (folder empty: none) and `extra` (an
// imported file's text; empty: none) into it, saves the marks and bookmarks to the settings and
// the notes to their file, then writes this device's file atomically, after the settings so that
// it never runs ahead of them (and only when its text changed). `exportPath`, when not empty,
// gets the merged document too. A file that cannot be read is skipped and named in the report;
// nothing local is dropped because of it. Settings that cannot be written (read-only, or a file
// that cannot be used) merge nothing: their defaults would read as every mark cleared.
SyncReport MergeSyncFolder(const std::string& folder, int64_t wallMs, const std::string& extra = {},
                           const std::string& exportPath = {});

// Milliseconds since 1970 by the program's clock (DAYLEAF_TODAY's when set, as local time).
int64_t SyncWallMs();

// "3 marks, 1 bookmark, 0 notes from laptop"; with "1 skip, " after the marks when skips came.
std::string ArrivalText(const SyncArrival& arrival);
