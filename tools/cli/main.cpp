// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli: the terminal companion on the same core as the reader.
#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/about_logic.h"
#include "resources/edition.h"
#include "shell/settings.h"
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

// Exit codes of the program itself; the commands' own are in commands.h.
constexpr int kUsageError = 2;
constexpr int kWriteError = 4;

// Options that mean the same before the command and among its arguments. A row's `apply` takes
// the option's value (empty for one without) and returns 0 to go on, -1 when the program is done
// (exit 0), or an exit code to stop with after printing why.
struct GlobalOption {
    const char* name;
    int hasArg;  // no_argument or required_argument
    std::string_view help;
    int (*apply)(std::string_view value);
};

int PrintVersion(std::string_view) {
    // The edition's name, as the reader's About box shows it.
    std::printf("dayleaf-cli %s (%s)\n", DAYLEAF_VERSION,
                EditionNameAscii(BuiltEditionKind()).data());
    return -1;  // done: exit 0
}

constexpr GlobalOption kGlobalOptions[] = {
    {"version", no_argument, "--version               the version and the built-in edition",
     PrintVersion},
};

void PrintHelp(std::FILE* out) {
    std::fprintf(out,
                 "Usage: dayleaf-cli [OPTION...] COMMAND [ARG...]\n"
                 "The lesson of the day from the built-in edition, on the terminal.\n\n"
                 "Commands:\n");
    for (const CliCommand& c : kCommands) {
        std::fprintf(out, "  %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    }
    std::fprintf(
        out, "\nOptions:\n  --help, -h              this text (COMMAND --help: the command's)\n");
    for (const GlobalOption& o : kGlobalOptions) {
        std::fprintf(out, "  %.*s\n", static_cast<int>(o.help.size()), o.help.data());
    }
    std::fprintf(out,
                 "\nDAYLEAF_TODAY=YYYY-MM-DD in the environment makes that date today;\n"
                 "DAYLEAF_TODAY=YYYY-MM-DDTHH:MM[:SS] starts the clock at that local time.\n"
                 "See dayleaf-cli(1).\n");
}

void PrintCommandHelp(const CliCommand& c) {
    std::printf("Usage: dayleaf-cli %.*s\n", static_cast<int>(c.usage.size()), c.usage.data());
    std::printf("Options: --help");
    for (std::string_view flag : c.flags) {
        if (!flag.empty()) std::printf(", --%.*s", static_cast<int>(flag.size()), flag.data());
    }
    for (const GlobalOption& o : kGlobalOptions) std::printf(", --%s", o.name);
    std::printf("\n");
}

const CliCommand* FindCommand(std::string_view name) {
    for (const CliCommand& c : kCommands) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Ids above any character: getopt_long returns them for the long options.
constexpr int kHelpId = 0x100;
constexpr int kGlobalId = 0x200;
constexpr int kFlagId = 0x300;

struct OptionTable {
    std::vector<option> options;
    OptionTable(const CliCommand* command) {
        options.push_back({"help", no_argument, nullptr, kHelpId});
        for (size_t i = 0; i < std::size(kGlobalOptions); ++i) {
            options.push_back({kGlobalOptions[i].name, kGlobalOptions[i].hasArg, nullptr,
                               kGlobalId + static_cast<int>(i)});
        }
        if (command) {
            for (size_t i = 0; i < command->flags.size(); ++i) {
                if (!command->flags[i].empty()) {
                    options.push_back({command->flags[i].data(), no_argument, nullptr,
                                       kFlagId + static_cast<int>(i)});
                }
            }
        }
        options.push_back({nullptr, 0, nullptr, 0});
    }
};

// Names what getopt_long refused: the option as given ("--name" without any "=value", or "-c").
void ReportBadOption(const char* who, char** argv, int index, int unknownChar, bool missingValue) {
    std::string given = index >= 1 ? argv[index - 1] : "";
    if (!given.starts_with("--") && unknownChar > 0 && unknownChar < 0x80) {
        given = std::string("-") + static_cast<char>(unknownChar);
    }
    if (const size_t eq = given.find('='); given.starts_with("--") && eq != std::string::npos) {
        given.resize(eq);
    }
    // getopt_long names a known option given a value it does not take by its id.
    const char* what = missingValue           ? "a value is needed after the option"
                       : unknownChar >= 0x100 ? "no value is taken by the option"
                                              : "unknown option";
    std::fprintf(stderr, "%s: %s '%s' (try --help)\n", who, what, given.c_str());
}

// Parses argv[first..] with getopt_long. `command` null: the options before the command (parsing
// stops at the first operand); else the command's arguments, options anywhere before "--".
// Returns -1 to go on, or an exit code; `operands` gets what is left, `flags` the command's
// flags met.
int ParseOptions(const char* who, const CliCommand* command, std::vector<char*>& argv,
                 std::vector<std::string>* flags, std::vector<std::string_view>* operands) {
    OptionTable table(command);
    const std::string shortOptions = command ? ":h" : "+:h";
    opterr = 0;
    optind = 0;  // a fresh scan
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        const int opt =
            getopt_long(argc, argv.data(), shortOptions.c_str(), table.options.data(), nullptr);
        if (opt == -1) break;
        if (opt == 'h' || opt == kHelpId) {
            if (command) {
                PrintCommandHelp(*command);
            } else {
                PrintHelp(stdout);
            }
            return 0;
        }
        if (opt >= kFlagId && command) {
            flags->push_back("--" +
                             std::string(command->flags[static_cast<size_t>(opt - kFlagId)]));
            continue;
        }
        if (opt >= kGlobalId) {
            const int status = kGlobalOptions[opt - kGlobalId].apply(optarg ? optarg : "");
            if (status == -1) return 0;
            if (status != 0) return status;
            continue;
        }
        ReportBadOption(who, argv.data(), optind, optopt, opt == ':');
        return kUsageError;
    }
    for (int i = optind; i < argc; ++i) operands->push_back(argv[static_cast<size_t>(i)]);
    return -1;
}

int RunCli(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    std::vector<std::string> flags;  // "--name", as the command reads them
    std::vector<std::string_view> rest;
    // Leaves optind on the command.
    if (const int status = ParseOptions("dayleaf-cli", nullptr, args, &flags, &rest);
        status != -1) {
        return status;
    }
    if (rest.empty()) {
        PrintHelp(stderr);
        return kUsageError;
    }
    if (rest[0] == "help") {  // kept from the first versions
        PrintHelp(stdout);
        return 0;
    }
    const CliCommand* command = FindCommand(rest[0]);
    if (!command) {
        std::fprintf(stderr, "dayleaf-cli: unknown command \"%.*s\" (try --help)\n",
                     static_cast<int>(rest[0].size()), rest[0].data());
        return kUsageError;
    }
    // The command's arguments, with its name in the place of the program's for getopt_long.
    std::vector<char*> commandArgs;
    for (int i = optind; i < argc; ++i) commandArgs.push_back(argv[i]);
    commandArgs.push_back(nullptr);
    const std::string who = "dayleaf-cli " + std::string(command->name);
    std::vector<std::string_view> operands;
    if (const int status = ParseOptions(who.c_str(), command, commandArgs, &flags, &operands);
        status != -1) {
        return status;
    }
    std::vector<std::string_view> passed(flags.begin(), flags.end());
    if (!command->flags[0].empty()) passed.push_back("--");
    passed.insert(passed.end(), operands.begin(), operands.end());
    InstallEditionResources();
    return command->run(passed);
}

}  // namespace

int main(int argc, char** argv) {
    InstallOutOfMemoryHandler(&OutOfMemoryStop);
    const int status = RunCli(argc, argv);
    // What could not be written is lost to the reader of the output: say so, and fail.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "dayleaf-cli: cannot write the output: %s\n", std::strerror(errno));
        return kWriteError;
    }
    return status;
}
