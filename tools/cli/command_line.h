// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The command line of a program made of commands, parsed with getopt_long as is usual: options
// before the command and among its arguments, "--name VALUE" or "--name=VALUE", "--" ending
// them, --help on standard output (exit 0), a usage error on standard error (exit 2).
#pragma once

#include <span>
#include <string_view>

#include "tools/cli/commands.h"

inline constexpr int kCliUsageError = 2;
inline constexpr int kCliWriteError = 4;

// An option that means the same before the command and among its arguments. `apply` takes the
// option's value (empty for one without) and returns 0 to go on, -1 when the program is done
// (exit 0), or an exit code to stop with after printing why.
struct CliGlobalOption {
    const char* name;
    bool takesValue;
    std::string_view help;  // one line for --help
    int (*apply)(std::string_view value);
};

struct CliProgram {
    std::string_view name;      // "dayleaf-cli"
    std::string_view summary;   // the line under the usage
    std::string_view epilogue;  // the end of --help
    std::span<const CliCommand> commands;
    std::span<const CliGlobalOption> globals;
    // Run once the command line is found good; may be null. Returns 0 to go on, else the exit code
    // to stop with after printing why.
    int (*beforeCommand)();
};

// Parses argv and runs the command it names; returns the exit code. Does not check standard
// output: the caller does, once everything is written.
int RunCommandLine(const CliProgram& program, int argc, char** argv);
