// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The whole list of every hit (the listing the search dialog and dayleaf-cli search show) for a
// common word, a less common one and a word in no lesson, beside one SearchNext that finds
// nothing (the walk through every lesson), on the shipped edition. The four are timed in turn,
// round after round with the order rotated, so each figure and its baseline share the same
// stretch of a busy machine; min, median and max over the rounds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"
#include "platform/headless/recording_window_host.h"
#include "platform/resources.h"
#include "resources/edition.h"
#include "state/reader_state.h"
#include "textview/search.h"
#include "textview/search_list.h"
#include "textview/text_window.h"

namespace {

constexpr char kMissing[] = "Zebra quux";  // in no lesson, in either letter case

struct Task {
    std::string name;
    std::function<void()> run;
    std::vector<double> ms;
    size_t hits = 0;
    size_t lessons = 0;
};

std::span<const uint8_t> Bytes(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

void SetSearch(const char* text) {
    std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
    std::memcpy(gReader.settings.searchString, text, std::strlen(text));
    gReader.settings.flags &= ~FlagMatchCase;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 15;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    ClearResources();
    InstallEditionResources();
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    RecordingWindowHost window;
    gReader.textWindow.barHeight = 26;
    SetCurrentDay(0, 1);
    BuildView(window);
    ResizeView(window, 240, 268);

    std::vector<Task> tasks;
    for (const char* word : {"the", "LORD", kMissing}) {
        Task task;
        task.name = std::string("list \"") + word + "\"";
        task.run = [word, &tasks, index = tasks.size()] {
            SearchList list;
            MakeSearchList(&list, Bytes(word), false);
            tasks[index].hits = list.hitCount;
            tasks[index].lessons = list.lessons.size();
            benchmark::DoNotOptimize(list.lessons.data());
        };
        tasks.push_back(std::move(task));
    }
    tasks.push_back({"SearchNext, found nowhere (baseline)",
                     [&window] {
                         SetSearch(kMissing);
                         if (SearchNext(&window)) std::fprintf(stderr, "found?\n");
                     },
                     {},
                     0,
                     0});

    for (Task& t : tasks) t.run();  // warm up: every lesson decoded once, caches filled
    for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < tasks.size(); ++k) {
            Task& t = tasks[(k + static_cast<size_t>(r)) % tasks.size()];
            const auto start = std::chrono::steady_clock::now();
            t.run();
            const auto end = std::chrono::steady_clock::now();
            t.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }

    const double baseline = Median(tasks.back().ms);
    std::printf("%d rounds, interleaved; ms per run (min / median / max)\n", rounds);
    for (const Task& t : tasks) {
        const double median = Median(t.ms);
        std::printf("%-38s %8.2f %8.2f %8.2f   %5.2fx baseline", t.name.c_str(),
                    *std::min_element(t.ms.begin(), t.ms.end()), median,
                    *std::max_element(t.ms.begin(), t.ms.end()), median / baseline);
        if (&t != &tasks.back()) std::printf("   %zu hits in %zu lessons", t.hits, t.lessons);
        std::printf("\n");
    }
    DestroyView(gReader.view);
    return 0;
}
