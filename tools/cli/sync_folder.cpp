// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The terminal's side of a sync folder.
#include "tools/cli/sync_folder.h"

#include <optional>

#include "bookmarks/bookmarks.h"
#include "calendar/study_progress.h"
#include "notes/notes.h"
#include "platform/hive_file.h"
#include "state/reader_state.h"

SyncReport gStartSync;

namespace {

std::optional<std::string> gFolderOption;

}  // namespace

void SetSyncFolderOption(std::string folder) { gFolderOption = std::move(folder); }

std::string SyncFolderSetting() {
    if (gFolderOption) return *gFolderOption;
    return StoredSyncFolder();
}

SyncReport SyncOnce(const std::string& folder, int64_t wallMs, const std::string& extra,
                    const std::string& exportPath) {
    HiveFileRegistry& registry = OpenUserRegistry(HiveFileMode::ReadWrite);
    gReader.progress = StudyProgress{};
    LoadStudyProgress(&gReader.progress);
    LoadBookmarks();
    LoadNotes(NotesPathBeside(registry.path()));
    return MergeSyncFolder(folder, wallMs, extra, exportPath);
}
