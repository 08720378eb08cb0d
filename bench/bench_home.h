// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A settings file and a runtime folder of the benchmark's own, so that a run neither reads nor
// writes the user's, and the day the reader opens on.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// An empty settings file and a private runtime folder in a new folder under /tmp, named to the
// reader by the environment, with `today` (YYYY-MM-DD) as the day. Returns the folder, for the
// benchmark to remove at its end; "" if it could not be made.
inline std::string MakeBenchHome(const char* today) {
    char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
    if (!mkdtemp(pattern)) return {};
    const std::string temp = pattern;
    mkdir((temp + "/run").c_str(), 0700);
    if (std::FILE* f = std::fopen((temp + "/registry.reg").c_str(), "w")) std::fclose(f);
    setenv("DAYLEAF_REGISTRY", (temp + "/registry.reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (temp + "/run").c_str(), 1);
    setenv("DAYLEAF_TODAY", today, 1);
    return temp;
}
