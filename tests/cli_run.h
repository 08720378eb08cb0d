// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Runs one dayleaf-cli command in the test's process and keeps what it printed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

inline CommandRun RunCommand(int (*command)(std::span<const std::string_view>),
                             std::vector<std::string_view> args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = command(args);
    std::fflush(stdout);
    std::fflush(stderr);
    CommandRun run{status, testing::internal::GetCapturedStdout(),
                   testing::internal::GetCapturedStderr()};
    return run;
}
