// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The command-line parser on a small program of its own: what each command receives, what goes
// to which stream, and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/command_line.h"

namespace {

std::vector<std::string> gReceived;  // the arguments the last command was called with
std::string gText;                   // the global option's last value
int gPrepared = 0;

int Record(std::span<const std::string_view> args) {
    gReceived.assign(args.begin(), args.end());
    return 7;
}

int TakeText(std::string_view value) {
    if (value == "bad") {
        std::fprintf(stderr, "probe: no text \"bad\"\n");
        return 2;
    }
    gText = value;
    return 0;
}

int Done(std::string_view) {
    std::printf("probe 1.0\n");
    return -1;
}

constexpr CliCommand kCommands[] = {
    {"plain", "plain [ARG...]  takes operands only", Record},
    {"flags", "flags [--loud] [--at WHEN] ARG  takes options", Record, {"loud", "at="}},
};
constexpr CliGlobalOption kGlobals[] = {
    {"version", false, "--version  the version", Done},
    {"text", true, "--text ID  which text", TakeText},
};
int Prepare() {
    ++gPrepared;
    return 0;
}
constexpr CliProgram kProbe = {"probe", "A probe.", "The end.\n", kCommands, kGlobals, Prepare};

struct Case {
    std::vector<std::string> argv;  // after the program's name
    int status;
    std::vector<std::string> received;  // {"-"}: the command did not run
    std::string text;                   // the global option's value afterwards
    std::string out;                    // a piece of standard output ("" : empty)
    std::string err;                    // a piece of standard error ("" : empty)
};

}  // namespace

TEST(CommandLine, ArgumentListsAndWhatTheyDo) {
    const std::vector<std::string> none = {"-"};
    const Case cases[] = {
        // Help and version: standard output, exit 0, no command run.
        {{"--help"}, 0, none, "", "Usage: probe [OPTION...] COMMAND", ""},
        {{"-h"}, 0, none, "", "  flags [--loud] [--at WHEN] ARG", ""},
        {{"flags", "--help"},
         0,
         none,
         "",
         "Options: --help, --loud, --at VALUE, --version, --text VALUE",
         ""},
        {{"plain", "x", "-h"}, 0, none, "", "Usage: probe plain [ARG...]", ""},
        {{"--version", "plain"}, 0, none, "", "probe 1.0", ""},
        {{"plain", "--version"}, 0, none, "", "probe 1.0", ""},
        {{"help"}, 0, none, "", "The end.", ""},
        // Usage errors: standard error, exit 2, naming what was wrong.
        {{}, 2, none, "", "", "Usage: probe"},
        {{"--frob"}, 2, none, "", "", "probe: unknown option '--frob'"},
        {{"-q", "plain"}, 2, none, "", "", "probe: unknown option '-q'"},
        {{"plain", "--frob=1"}, 2, none, "", "", "probe plain: unknown option '--frob'"},
        {{"plain", "--loud"}, 2, none, "", "", "probe plain: unknown option '--loud'"},
        {{"flags", "--loud=yes", "x"}, 2, none, "", "", "no value is taken by the option '--loud'"},
        {{"flags", "x", "--at"}, 2, none, "", "", "a value is needed after the option '--at'"},
        {{"--text"}, 2, none, "", "", "probe: a value is needed after the option '--text'"},
        {{"--text=bad", "plain"}, 2, none, "", "", "no text \"bad\""},
        {{"nothing"}, 2, none, "", "", "probe: unknown command \"nothing\""},
        // What the command receives: flags first, then "--" and the operands.
        {{"plain"}, 7, {}, "", "", ""},
        {{"plain", "a", "b"}, 7, {"a", "b"}, "", "", ""},
        {{"plain", "--", "-a", "--help"}, 7, {"-a", "--help"}, "", "", ""},
        {{"flags", "x", "--loud"}, 7, {"--loud", "--", "x"}, "", "", ""},
        {{"flags", "--at", "noon", "x"}, 7, {"--at=noon", "--", "x"}, "", "", ""},
        {{"flags", "--at=noon", "--", "--loud"}, 7, {"--at=noon", "--", "--loud"}, "", "", ""},
        {{"flags", "--lo", "x"}, 7, {"--loud", "--", "x"}, "", "", ""},  // a unique prefix
        {{"flags"}, 7, {"--"}, "", "", ""},
        // Global options before the command and among its arguments, either spelling.
        {{"--text", "kjv", "plain", "a"}, 7, {"a"}, "kjv", "", ""},
        {{"--text=web", "plain"}, 7, {}, "web", "", ""},
        {{"flags", "x", "--text", "sparv"}, 7, {"--", "x"}, "sparv", "", ""},
        // The first operand is the command: what follows is its own.
        {{"plain", "flags", "--", "x"}, 7, {"flags", "x"}, "", "", ""},
    };
    for (const Case& c : cases) {
        std::string label = "probe";
        for (const std::string& a : c.argv) label += " " + a;
        std::vector<std::string> storage = c.argv;
        storage.insert(storage.begin(), "probe");
        std::vector<char*> argv;
        for (std::string& a : storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        gReceived = {"-"};
        gText.clear();
        gPrepared = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = RunCommandLine(kProbe, static_cast<int>(storage.size()), argv.data());
        std::fflush(stdout);
        std::fflush(stderr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << label;
        EXPECT_EQ(gReceived, c.received) << label;
        EXPECT_EQ(gPrepared, c.received == none ? 0 : 1) << label;
        EXPECT_EQ(gText, c.text) << label;
        if (c.out.empty()) {
            EXPECT_EQ(out, "") << label;
        } else {
            EXPECT_NE(out.find(c.out), std::string::npos) << label << "\nstdout: " << out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(err, "") << label;
        } else {
            EXPECT_NE(err.find(c.err), std::string::npos) << label << "\nstderr: " << err;
        }
    }
}
