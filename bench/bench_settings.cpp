// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The settings round trip on a hive file (open and parse it, LoadSettings, SaveSettings with a
// changed value: one atomic save), beside a plain read and write of the same file bytes, and
// beside a read with one atomic write, so the parse and rewrite cost reads as a ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "platform/app_loop.h"
#include "platform/file_io.h"
#include "platform/hive_file.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "timed_reporter.h"

namespace {

// A hive as a year of use leaves it: the device options by hand, the settings, 40 bookmarks.
std::string SampleHive() {
    std::string text =
        "Windows Registry Editor Version 5.00\n\n"
        "[HKEY_CURRENT_USER\\software\\Quillmark]\n"
        "; set by hand\n"
        "\"IgnoreActivate\"=dword:00000000\n"
        "\"FullScreen\"=dword:00000000\n"
        "\"AllowSipInHebrewSearch\"=dword:00000001\n"
        "\"MenuBarOnBottom\"=dword:00000000\n"
        "\"SurroundingGutter\"=dword:00000004\n\n"
        "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n"
        "\"Program Path\"=\"/usr/local/bin/dayleaf\"\n"
        "\"FontName\"=\"DejaVu Serif\"\n"
        "\"SearchString\"=hex:6c,69,67,68,74,00\n"
        "\"FontSize\"=dword:00000010\n"
        "\"FontAsciiBase\"=dword:00000061\n"
        "\"LastPosition\"=dword:0000000c\n"
        "\"Flags\"=dword:d1140044\n"
        "\"Day\"=dword:000b4a80\n"
        "\"Lesson\"=dword:00001a08\n";
    HiveValue marks{"Bookmarks", kRegBinary, {}};
    for (int i = 0; i < 40; ++i) {
        marks.data.push_back(static_cast<uint8_t>(1 + i % 29));
        marks.data.push_back(static_cast<uint8_t>(1 + i % 12));
    }
    marks.data.insert(marks.data.end(), {0, 0});
    text += FormatHiveValue(marks) + "\n";
    return text;
}

struct Scratch {
    Scratch() {
        char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
        dir = mkdtemp(pattern);
        path = dir + "/registry.reg";
        text = SampleHive();
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Scratch() {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }
    std::string dir, path, text;
};

Scratch& TheScratch() {
    static Scratch scratch;
    return scratch;
}

void BM_LoadSaveSettings(benchmark::State& state) {
    Scratch& s = TheScratch();
    for (auto _ : state) {
        HiveFileRegistry registry(s.path, HiveFileMode::ReadWrite, stderr);
        InstallRegistry(&registry);
        ResetSettingsState();
        ResetQuitRequest();
        gReader.settings = Settings{};
        gReader.day = CurrentDay{};
        LoadSettings();
        gReader.settings.font.fontSize ^= 1;  // a run that changed something
        SaveSettings();
        InstallRegistry(nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_LoadSaveSettings);

void BM_PlainReadWrite(benchmark::State& state) {
    Scratch& s = TheScratch();
    for (auto _ : state) {
        std::ifstream in(s.path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        in.close();
        std::string text = bytes.str();
        benchmark::DoNotOptimize(text.data());
        std::ofstream(s.path, std::ios::binary | std::ios::trunc) << text;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_PlainReadWrite);

void BM_ReadAndAtomicWrite(benchmark::State& state) {
    Scratch& s = TheScratch();
    for (auto _ : state) {
        std::string text, error;
        ReadWholeFile(s.path, kHiveFileLimit, &text, &error);
        WriteFileAtomically(s.path, text, &error);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.text.size()));
}
BENCHMARK(BM_ReadAndAtomicWrite);

class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatio per repetition, median (min-max):\n");
        PrintRatio("BM_LoadSaveSettings", "BM_PlainReadWrite");
        PrintRatio("BM_LoadSaveSettings", "BM_ReadAndAtomicWrite");
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
