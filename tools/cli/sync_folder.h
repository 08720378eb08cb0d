// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The terminal's side of a sync folder: this home's read marks, bookmarks and notes merged with
// every device file in the folder, the merge saved to the settings and this device's file
// rewritten.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What one other device's file brought.
struct SyncArrival {
    std::string host;  // as the file names it, else its file name
    int marks = 0;
    int bookmarks = 0;
    int notes = 0;  // notes and highlights
};

struct SyncReport {
    bool ran = false;
    bool ok = false;
    std::vector<SyncArrival> arrivals;  // one per device file read, by file name
    std::vector<std::string> skipped;   // one message per file not read (which, why)
    std::string failure;                // why nothing was saved; empty on success
};

// The folder given by --sync-folder, else the stored text value "SyncFolder"; empty: off. Reads
// the installed registry.
std::string SyncFolderSetting();
// Sets the --sync-folder of this run.
void SetSyncFolderOption(std::string folder);

// Merges once: opens the user's settings for writing, records this home's state as changes of
// this device (stamped with wallMs), merges the folder's device files and `extra` (an imported
// file's text; empty: none), saves the settings and writes this device's file atomically.
// `exportPath`, when not empty, gets the merged document too. A file that cannot be read is
// skipped and named in the report; nothing local is dropped because of it.
SyncReport SyncOnce(const std::string& folder, int64_t wallMs, const std::string& extra = {},
                    const std::string& exportPath = {});

// Milliseconds since 1970 by the program's clock (DAYLEAF_TODAY's when set, as local time).
int64_t SyncWallMs();

// "3 marks, 1 bookmark, 0 notes from laptop".
std::string ArrivalText(const SyncArrival& arrival);

// The report of the merge made before this run's command, when a folder is set.
extern SyncReport gStartSync;
