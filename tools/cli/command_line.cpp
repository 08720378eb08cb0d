// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The command line of a program made of commands, parsed with getopt_long.
#include "tools/cli/command_line.h"

#include <getopt.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/translation.h"

namespace {

void PrintHelp(const CliProgram& program, std::FILE* out) {
    const auto text = [out](std::string_view s) {
        std::fprintf(out, "%.*s", static_cast<int>(s.size()), s.data());
    };
    text(Tr8("Usage: "));
    text(program.name);
    text(Tr8(" [OPTION...] COMMAND [ARG...]\n"));
    text(Tr8(program.summary));
    text(Tr8("\n\nCommands:\n"));
    for (const CliCommand& c : program.commands) {
        text("  ");
        text(Tr8(c.usage));
        text("\n");
    }
    text(Tr8("\nOptions:\n  --help, -h              this text (COMMAND --help: the command's)\n"));
    for (const CliGlobalOption& o : program.globals) {
        text("  ");
        text(Tr8(o.help));
        text("\n");
    }
    text(Tr8(program.epilogue));
}

void PrintCommandHelp(const CliProgram& program, const CliCommand& c) {
    const std::string usage = Tr8(c.usage);
    std::printf(TrC("Usage: %.*s %.*s\nOptions: --help"), static_cast<int>(program.name.size()),
                program.name.data(), static_cast<int>(usage.size()), usage.data());
    for (std::string_view flag : c.flags) {
        if (flag.ends_with('=')) {
            std::printf(TrC(", --%.*s VALUE"), static_cast<int>(flag.size() - 1), flag.data());
        } else if (!flag.empty()) {
            std::printf(", --%.*s", static_cast<int>(flag.size()), flag.data());
        }
    }
    for (const CliGlobalOption& o : program.globals) {
        std::printf(", --%s%s", o.name, o.takesValue ? TrC(" VALUE") : "");
    }
    std::printf("\n");
}

// Ids above any character: getopt_long returns them for the long options.
constexpr int kHelpId = 0x100;
constexpr int kGlobalId = 0x200;
constexpr int kFlagId = 0x300;

struct OptionTable {
    std::vector<std::string> names;  // the command's option names, without a trailing "="
    std::vector<option> options;
    OptionTable(const CliProgram& program, const CliCommand* command) {
        options.push_back({"help", no_argument, nullptr, kHelpId});
        for (size_t i = 0; i < program.globals.size(); ++i) {
            options.push_back({program.globals[i].name,
                               program.globals[i].takesValue ? required_argument : no_argument,
                               nullptr, kGlobalId + static_cast<int>(i)});
        }
        if (command) {
            names.reserve(command->flags.size());
            for (size_t i = 0; i < command->flags.size(); ++i) {
                const std::string_view flag = command->flags[i];
                if (flag.empty()) continue;
                const bool takesValue = flag.ends_with('=');
                names.emplace_back(takesValue ? flag.substr(0, flag.size() - 1) : flag);
                options.push_back({names.back().c_str(),
                                   takesValue ? required_argument : no_argument, nullptr,
                                   kFlagId + static_cast<int>(i)});
            }
        }
        options.push_back({nullptr, 0, nullptr, 0});
    }
};

// Names what getopt_long refused: the option as given ("--name" without any "=value", or "-c").
void ReportBadOption(const std::string& who, char** argv, int index, int unknownChar,
                     bool missingValue) {
    std::string given = index >= 1 ? argv[index - 1] : "";
    if (!given.starts_with("--") && unknownChar > 0 && unknownChar < 0x80) {
        given = std::string("-") + static_cast<char>(unknownChar);
    }
    if (const size_t eq = given.find('='); given.starts_with("--") && eq != std::string::npos) {
        given.resize(eq);
    }
    // getopt_long names a known option given a value it does not take by the option's id.
    const char* what = missingValue           ? TrC("a value is needed after the option")
                       : unknownChar >= 0x100 ? TrC("no value is taken by the option")
                                              : TrC("unknown option");
    std::fprintf(stderr, TrC("%s: %s '%s' (try --help)\n"), who.c_str(), what, given.c_str());
}

// Parses argv (null-terminated; argv[0] names the program or the command) with getopt_long.
// `command` null: the options before the command (parsing stops at the first operand); else the
// command's arguments, options anywhere before "--". Returns -1 to go on, or an exit code;
// `flags` gets the command's flags met, `operands` what is left.
int ParseOptions(const CliProgram& program, const CliCommand* command, std::vector<char*>& argv,
                 std::vector<std::string>* flags, std::vector<std::string_view>* operands) {
    OptionTable table(program, command);
    std::string who(program.name);
    if (command) who += " " + std::string(command->name);
    opterr = 0;
    optind = 0;  // a fresh scan
    const int argc = static_cast<int>(argv.size()) - 1;
    for (;;) {
        const int opt =
            getopt_long(argc, argv.data(), command ? ":h" : "+:h", table.options.data(), nullptr);
        if (opt == -1) break;
        if (opt == 'h' || opt == kHelpId) {
            if (command) {
                PrintCommandHelp(program, *command);
            } else {
                PrintHelp(program, stdout);
            }
            return 0;
        }
        if (opt >= kFlagId && command) {
            // "--name", or "--name=VALUE" for a flag that takes one.
            std::string flag = "--";
            flag += command->flags[static_cast<size_t>(opt - kFlagId)];
            if (optarg) flag += optarg;
            flags->push_back(std::move(flag));
            continue;
        }
        if (opt >= kGlobalId && opt < kFlagId) {
            const int status =
                program.globals[static_cast<size_t>(opt - kGlobalId)].apply(optarg ? optarg : "");
            if (status == -1) return 0;
            if (status != 0) return status;
            continue;
        }
        ReportBadOption(who, argv.data(), optind, optopt, opt == ':');
        return kCliUsageError;
    }
    for (int i = optind; i < argc; ++i) operands->push_back(argv[static_cast<size_t>(i)]);
    return -1;
}

}  // namespace

int RunCommandLine(const CliProgram& program, int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    std::vector<std::string> flags;  // as the command reads them
    std::vector<std::string_view> rest;
    if (const int status = ParseOptions(program, nullptr, args, &flags, &rest); status != -1) {
        return status;
    }
    if (rest.empty()) {
        PrintHelp(program, stderr);
        return kCliUsageError;
    }
    if (rest[0] == "help") {  // kept from the first versions
        PrintHelp(program, stdout);
        return 0;
    }
    const CliCommand* command = nullptr;
    for (const CliCommand& c : program.commands) {
        if (c.name == rest[0]) command = &c;
    }
    if (!command) {
        std::fprintf(stderr, TrC("%.*s: unknown command \"%.*s\" (try --help)\n"),
                     static_cast<int>(program.name.size()), program.name.data(),
                     static_cast<int>(rest[0].size()), rest[0].data());
        return kCliUsageError;
    }
    // The command's arguments, the command in the place of the program for getopt_long.
    const int at = argc - static_cast<int>(rest.size());
    std::vector<char*> commandArgs(argv + at, argv + argc);
    commandArgs.push_back(nullptr);
    std::vector<std::string_view> operands;
    if (const int status = ParseOptions(program, command, commandArgs, &flags, &operands);
        status != -1) {
        return status;
    }
    std::vector<std::string_view> passed(flags.begin(), flags.end());
    bool hasFlags = false;
    for (std::string_view flag : command->flags) hasFlags = hasFlags || !flag.empty();
    if (hasFlags) passed.push_back("--");
    passed.insert(passed.end(), operands.begin(), operands.end());
    if (program.beforeCommand) {
        if (const int status = program.beforeCommand(); status != 0) return status;
    }
    return command->run(passed);
}
