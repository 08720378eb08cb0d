// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Loading the settings from a hive file that holds 1k, 10k and 60k values of others' (open and
// parse it, LoadSettings), beside reading the same file and splitting it into lines, so that a
// cost growing faster than the file shows as a ratio that grows with it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/current_day.h"
#include "platform/app_loop.h"
#include "platform/file_io.h"
#include "platform/hive_file.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "timed_reporter.h"

namespace {

constexpr int kSizes[] = {1000, 10000, 60000};

// The settings a reader keeps, with `extra` values that are none of ours beside them.
std::string HiveWithValues(int extra) {
    std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"FontName\"=\"DejaVu Serif\"\n"
        "\"FontSize\"=dword:00000010\n"
        "\"Day\"=dword:000b4a80\n"
        "\"Lesson\"=dword:00001a08\n"
        "\"Bookmarks\"=hex:08,07,0c,07,00,00\n";
    char line[64];
    for (int i = 0; i < extra; ++i) {
        std::snprintf(line, sizeof line, "\"Extra %d\"=dword:%08x\n", i, i);
        text += line;
    }
    return text;
}

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
        dir = mkdtemp(pattern);
        for (int n : kSizes) {
            const std::string path = dir + "/registry-" + std::to_string(n) + ".reg";
            std::ofstream(path, std::ios::binary) << HiveWithValues(n);
            paths[n] = path;
        }
    }
    ~Scratch() {
        for (const auto& [n, path] : paths) std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
    std::map<int, std::string> paths;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

void BM_LoadSettings(benchmark::State& state) {
    const std::string& path = TheScratch().paths.at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Read-only: the load's own write of the program's path stays in memory.
        HiveFileRegistry registry(path, HiveFileMode::ReadOnly, stderr);
        InstallRegistry(&registry);
        ResetSettingsState();
        ResetQuitRequest();
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        LoadSettings();
        benchmark::DoNotOptimize(gReader.settings.font.fontSize);
        InstallRegistry(nullptr);
    }
}
BENCHMARK(BM_LoadSettings)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_ReadAndSplitLines(benchmark::State& state) {
    const std::string& path = TheScratch().paths.at(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string text, error;
        ReadWholeFile(path, kHiveFileLimit, &text, &error);
        std::vector<std::string> lines;
        std::string_view rest = text;
        while (!rest.empty()) {
            const size_t end = rest.find('\n');
            lines.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_ReadAndSplitLines)->Arg(1000)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatio per repetition, median (min-max):\n");
        for (int n : kSizes) {
            const std::string arg = "/" + std::to_string(n);
            PrintRatio("BM_LoadSettings" + arg, "BM_ReadAndSplitLines" + arg);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
