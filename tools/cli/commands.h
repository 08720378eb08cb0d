// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The sub-commands of dayleaf-cli. Each returns the process exit code: 0 success, 2 bad
// arguments or dates, 3 a day without a lesson (4, output that could not be written, is the
// program's own).
#pragma once

#include <array>
#include <span>
#include <string_view>

// One row per command. The program's parser takes the command's options out of its arguments
// (--help, the global options and `flags`, anywhere before "--") and calls `run` with the flags
// it met ("--name", or "--name=VALUE" for a flag written "name=", which takes a value), then, for
// a command with flags, "--" and the operands; else the operands alone.
struct CliCommand {
    std::string_view name;
    std::string_view usage;  // one line for --help
    int (*run)(std::span<const std::string_view> args);
    std::array<std::string_view, 6> flags = {};  // e.g. "match-case"; "at=" takes a value
};

int RunDateCommand(std::span<const std::string_view> args);
int RunLessonCommand(std::span<const std::string_view> args);
int RunSearchCommand(std::span<const std::string_view> args);  // 1: found nowhere
int RunVerseCommand(std::span<const std::string_view> args);   // 2: unreadable reference
int RunIndexCommand(std::span<const std::string_view> args);   // 1: no table of contents
int RunBookmarksCommand(std::span<const std::string_view> args);
int RunSettingsCommand(std::span<const std::string_view> args);
int RunSunCommand(std::span<const std::string_view> args);
int RunIcsCommand(std::span<const std::string_view> args);
int RunProgressCommand(std::span<const std::string_view> args);  // 1: the cycle cannot be read
int RunMarkCommand(std::span<const std::string_view> args);      // 1: the reader runs, or not saved
int RunRemindCommand(std::span<const std::string_view> args);    // 1: no notification service
int RunTextsCommand(std::span<const std::string_view> args);
int RunNotesCommand(std::span<const std::string_view> args);  // 1: the notes file cannot be read
// The global --text ID: shows that built text (after the edition is installed). False, with a
// message listing the ids, for an unknown one.
bool SelectCliText(std::string_view id);
int RunSyncCommand(std::span<const std::string_view> args);  // 1: the merge could not be saved
// Prints the report's skipped device files, one line each, on standard error.
struct SyncReport;
void TellSyncSkips(const SyncReport& report);
int RunSpeakCommand(std::span<const std::string_view> args);  // 1: the engine failed; 2: none
