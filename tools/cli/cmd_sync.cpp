// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli sync: one merge with the sync folder, and what came in from each device.
#include <cstdio>

#include "platform/translation.h"
#include "tools/cli/commands.h"
#include "tools/cli/sync_folder.h"

void TellSyncSkips(const SyncReport& report) {
    for (const std::string& why : report.skipped) {
        std::fprintf(stderr, TrC("dayleaf-cli: skipped %s\n"), why.c_str());
    }
}

int RunSyncCommand(std::span<const std::string_view> args) {
    if (!args.empty()) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli sync: takes no operands\n"));
        return 2;
    }
    const std::string folder = SyncFolderSetting();
    if (folder.empty()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli sync: no sync folder: give --sync-folder DIR or store the "
                         "folder as the text value \"SyncFolder\"\n"));
        return 2;
    }
    // The merge before the command has already run; its report is this command's.
    SyncReport report = gStartSync;
    if (!report.ran) {
        report = SyncOnce(folder, SyncWallMs());
        TellSyncSkips(report);
    }
    if (!report.ok) {
        // The merge before the command has told why already.
        if (!gStartSync.ran) std::fprintf(stderr, "dayleaf-cli sync: %s\n", report.failure.c_str());
        return 1;
    }
    if (report.arrivals.empty()) std::printf(TrC("no other device's file in %s\n"), folder.c_str());
    for (const SyncArrival& arrival : report.arrivals) {
        std::printf("%s\n", ArrivalText(arrival).c_str());
    }
    return 0;
}
