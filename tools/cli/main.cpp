// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli: the terminal companion on the same core as the reader.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "resources/edition.h"
#include "shell/settings.h"
#include "tools/cli/command_line.h"
#include "tools/cli/commands.h"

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
    {"index", "index                   the table of contents with each section's day",
     RunIndexCommand},
    {"bookmarks", "bookmarks               the stored bookmarks with their days and index labels",
     RunBookmarksCommand},
    {"settings", "settings                the stored settings as the reader would load them",
     RunSettingsCommand},
};

int PrintVersion(std::string_view) {
    // The edition's name, as the reader's About box shows it.
    std::printf("dayleaf-cli %s (%s)\n", DAYLEAF_VERSION,
                EditionNameAscii(BuiltEditionKind()).data());
    return -1;  // done: exit 0
}

// Global options: one row each.
constexpr CliGlobalOption kGlobalOptions[] = {
    {"version", false, "--version               the version and the built-in edition",
     PrintVersion},
};

constexpr CliProgram kProgram = {
    "dayleaf-cli",
    "The lesson of the day from the built-in edition, on the terminal.",
    "\nDAYLEAF_TODAY=YYYY-MM-DD in the environment makes that date today;\n"
    "DAYLEAF_TODAY=YYYY-MM-DDTHH:MM[:SS] starts the clock at that local time.\n"
    "See dayleaf-cli(1).\n",
    kCommands,
    kGlobalOptions,
    InstallEditionResources,
};

}  // namespace

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    const int status = RunCommandLine(kProgram, argc, argv);
    // What could not be written is lost to the reader of the output: say so, and fail.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "dayleaf-cli: cannot write the output: %s\n", std::strerror(errno));
        return kCliWriteError;
    }
    return status;
}
