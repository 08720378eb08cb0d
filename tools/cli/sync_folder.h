// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The terminal's side of a sync folder: the folder this run uses, and one merge over the user's
// settings as they are stored (shell/sync_folder.h does the merge).
#pragma once

#include <cstdint>
#include <string>

#include "shell/sync_folder.h"

// The folder given by --sync-folder, else the stored text value "SyncFolder"; empty: off. Reads
// the installed registry.
std::string SyncFolderSetting();
// Sets the --sync-folder of this run.
void SetSyncFolderOption(std::string folder);

// Merges once: opens the user's settings for writing, loads the read marks, bookmarks and notes
// and runs MergeSyncFolder over them.
SyncReport SyncOnce(const std::string& folder, int64_t wallMs, const std::string& extra = {},
                    const std::string& exportPath = {});

// The report of the merge made before this run's command, when a folder is set.
extern SyncReport gStartSync;
