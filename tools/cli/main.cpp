// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli: the terminal companion on the same core as the reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogs/about_logic.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "resources/edition.h"
#include "shell/settings.h"
#include "tools/cli/command_line.h"
#include "tools/cli/commands.h"
#include "tools/cli/sync_folder.h"

namespace {

constexpr CliCommand kCommands[] = {
    {"date", "date [YYYY-MM-DD ...]   Hebrew date, lesson id and day number (today when none)",
     RunDateCommand},
    {"lesson", "lesson [YYYY-MM-DD]     the day's lesson as plain text (today when none)",
     RunLessonCommand},
    {"search",
     "search [--match-case] TEXT  every lesson holding TEXT, with its next day",
     RunSearchCommand,
     {"match-case"}},
    {"verse", "verse REF               where today's study cycle reads a verse, and its text",
     RunVerseCommand},
    {"index", "index                   the table of contents with each section's day",
     RunIndexCommand},
    {"bookmarks", "bookmarks               the stored bookmarks with their days and index labels",
     RunBookmarksCommand},
    {"settings", "settings                the stored settings as the reader would load them",
     RunSettingsCommand},
    {"sun", "sun [YYYY-MM-DD]        the place, each rule's evening moment, and today under each",
     RunSunCommand},
    {"ics",
     "ics [--days N] [--from YYYY-MM-DD] [--rule RULE]  the schedule as an iCalendar file",
     RunIcsCommand,
     {"days=", "from=", "rule="}},
    {"progress",
     "progress [--json] [--year] [--export F | --import F] [DATE]  the cycle holding DATE; or "
     "all marks, bookmarks and notes to or from F",
     RunProgressCommand,
     {"json", "year", "export=", "import="}},
    {"sync", "sync                    merges with the sync folder and tells what came in",
     RunSyncCommand},
    {"notes",
     "notes [--markdown|--json]  every note in book order with its verses and dates",
     RunNotesCommand,
     {"markdown", "json"}},
    {"mark",
     "mark [--unread | --skip] DATE...  marks days read (or unread, or skipped)",
     RunMarkCommand,
     {"unread", "skip"}},
    {"remind",
     "remind [--last] [--due]  a desktop notification when today's lesson is unread",
     RunRemindCommand,
     {"last", "due"}},
    {"texts", "texts                   the built texts: id, name, language, licence, source",
     RunTextsCommand},
    {"speak",
     "speak [--wav FILE] [--voice V] [--rate WPM] [--sentences] [YYYY-MM-DD | --from REF]  the "
     "day's lesson aloud (espeak-ng), or from a verse on, or its sentences a line each",
     RunSpeakCommand,
     {"wav=", "voice=", "rate=", "sentences", "from="}},
};

int PrintVersion(std::string_view) {
    // The edition's name, as the reader's About box shows it.
    std::printf("dayleaf-cli %s (%s)\n", DAYLEAF_VERSION,
                EditionNameAscii(BuiltEditionKind()).data());
    return -1;  // done: exit 0
}

// The --text id, shown once the edition is installed (argv outlives the run).
std::string_view gText;

int TakeText(std::string_view id) {
    if (id.empty()) {
        std::fprintf(stderr, "%s",
                     TrC("dayleaf-cli: --text needs an id (see dayleaf-cli texts)\n"));
        return kCliUsageError;
    }
    gText = id;
    return 0;
}

int TakeSyncFolder(std::string_view folder) {
    if (folder.empty()) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli: --sync-folder needs a folder\n"));
        return kCliUsageError;
    }
    SetSyncFolderOption(std::string(folder));
    return 0;
}

int PrepareCommand() {
    InstallEditionResources();
    // Today follows the reader's day rule in every command. Read quietly: the commands that read
    // the settings tell what is wrong with the file themselves.
    HiveFileRegistry hive(DefaultRegistryPath(), HiveFileMode::ReadOnly, nullptr);
    InstallRegistry(&hive);
    LoadDayRule();
    const std::string folder = SyncFolderSetting();
    InstallRegistry(nullptr);
    if (!gText.empty() && !SelectCliText(gText)) return kCliUsageError;
    // Every command reads what the other devices marked. A merge that fails leaves this home's
    // data as it was; the command runs on it.
    if (!folder.empty()) {
        gStartSync = SyncOnce(folder, SyncWallMs());
        TellSyncSkips(gStartSync);
        if (!gStartSync.ok) {
            std::fprintf(stderr, TrC("dayleaf-cli: not merged with the sync folder: %s\n"),
                         gStartSync.failure.c_str());
        }
    }
    return 0;
}

// Global options: one row each.
constexpr CliGlobalOption kGlobalOptions[] = {
    {"version", false, "--version               the version and the built-in edition",
     PrintVersion},
    {"text", true, "--text ID               reads another built text (web, the default; see texts)",
     TakeText},
    {"sync-folder", true,
     "--sync-folder DIR       merges marks, bookmarks and notes with the devices sharing DIR",
     TakeSyncFolder},
};

constexpr CliProgram kProgram = {
    "dayleaf-cli",
    "The lesson of the day from the built-in edition, on the terminal.",
    "\nDAYLEAF_TODAY=YYYY-MM-DD in the environment makes that date today;\n"
    "DAYLEAF_TODAY=YYYY-MM-DDTHH:MM[:SS] starts the clock at that local time.\n"
    "See dayleaf-cli(1).\n",
    kCommands,
    kGlobalOptions,
    PrepareCommand,
};

}  // namespace

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    StartTranslation(ProgramLocaleDirs());
    const int status = RunCommandLine(kProgram, argc, argv);
    // What could not be written is lost to the reader of the output: say so, and fail.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, TrC("dayleaf-cli: cannot write the output: %s\n"),
                     std::strerror(errno));
        return kCliWriteError;
    }
    return status;
}
