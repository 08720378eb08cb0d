// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A search that finds nothing in any lesson (the whole walk: every id decoded once and scanned),
// beside decoding all lessons alone and a plain substring scan of the decoded lessons, measured
// in the same run, on the shipped edition.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/lesson_store.h"
#include "platform/headless/recording_window_host.h"
#include "platform/resources.h"
#include "resources/edition.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/search.h"
#include "textview/text_window.h"
#include "timed_reporter.h"

namespace {

constexpr char kMissing[] = "Zebra quux";  // in no lesson, in either letter case

// The ids of one walk round the cycle, in walk order, from the shown lesson's successor.
std::vector<LessonId> WalkIds(LessonId start) {
    std::vector<LessonId> ids;
    LessonId id = start;
    for (;;) {
        uint32_t next = static_cast<uint32_t>(id) + 1;
        if ((next & 0xFF) > 31) {
            const uint32_t month = (next >> 8) & 0x0F;
            next = (id & kLeapCycleBit) | ((month > 13 ? 1 : month + 1) << 8) | 1;
        }
        id = static_cast<LessonId>(next);
        if (id == start) break;
        ids.push_back(id);
    }
    return ids;
}

struct Setup {
    RecordingWindowHost window;
    std::vector<LessonId> ids;
    std::vector<LessonText> decoded;  // every lesson of the walk, for the scan baseline
    size_t decodedBytes = 0;

    Setup() {
        ClearResources();
        InstallEditionResources();
        gReader.textWindow.barHeight = 26;
        SetCurrentDay(HebrewToFixed(8, 20, 5768), 1);  // a common cycle
        BuildView(window);
        ResizeView(window, 240, 268);
        ids = WalkIds(gReader.day.lessonId);
        ids.push_back(gReader.day.lessonId);  // the shown lesson is scanned too
        for (LessonId id : ids) {
            if (LessonText t = LoadLesson(id)) {
                decodedBytes += t.size;
                decoded.push_back(std::move(t));
            }
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void SetSearch(const char* text, bool matchCase) {
    std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
    std::memcpy(gReader.settings.searchString, text, std::strlen(text));
    if (matchCase) {
        gReader.settings.flags |= FlagMatchCase;
    } else {
        gReader.settings.flags &= ~FlagMatchCase;
    }
}

void BM_DecodeAllLessons(benchmark::State& state) {
    Setup& s = TheSetup();
    for (auto _ : state) {
        for (LessonId id : s.ids) {
            LessonText t = LoadLesson(id);
            benchmark::DoNotOptimize(t.bytes.get());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.decodedBytes));
}
BENCHMARK(BM_DecodeAllLessons)->Unit(benchmark::kMillisecond);

void BM_ScanDecodedLessons(benchmark::State& state) {
    Setup& s = TheSetup();
    const size_t m = std::strlen(kMissing);
    for (auto _ : state) {
        for (const LessonText& t : s.decoded) {
            benchmark::DoNotOptimize(memmem(t.data(), t.size, kMissing, m));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.decodedBytes));
}
BENCHMARK(BM_ScanDecodedLessons)->Unit(benchmark::kMillisecond);

// The baseline the whole search is judged by: every lesson of the walk decoded and scanned once.
void BM_DecodeThenScanLessons(benchmark::State& state) {
    Setup& s = TheSetup();
    const size_t m = std::strlen(kMissing);
    for (auto _ : state) {
        for (LessonId id : s.ids) {
            LessonText t = LoadLesson(id);
            if (t) benchmark::DoNotOptimize(memmem(t.data(), t.size, kMissing, m));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.decodedBytes));
}
BENCHMARK(BM_DecodeThenScanLessons)->Unit(benchmark::kMillisecond);

void BM_SearchNextNotFound(benchmark::State& state) {
    Setup& s = TheSetup();
    SetSearch(kMissing, state.range(0) != 0);
    for (auto _ : state) {
        if (SearchNext(&s.window)) state.SkipWithError("found");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.decodedBytes));
    state.SetLabel(state.range(0) ? "match case" : "ignoring case");
}
BENCHMARK(BM_SearchNextNotFound)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Prints the ratios the figures are judged by after the usual table.
class RatioReporter : public TimedReporter {
    void Summarise() override {
        const Spread decode = Time("BM_DecodeAllLessons"), scan = Time("BM_ScanDecodedLessons");
        if (decode.count == 0 || scan.count == 0) return;
        std::printf("\n%zu lessons, %zu decoded bytes (shipped edition)\n",
                    TheSetup().decoded.size(), TheSetup().decodedBytes);
        std::printf("ratio per repetition, median (min-max):\n");
        PrintRatio("BM_SearchNextNotFound/1", "BM_DecodeThenScanLessons");
        PrintRatio("BM_SearchNextNotFound/0", "BM_DecodeThenScanLessons");
        PrintRatio("BM_SearchNextNotFound/0", "BM_SearchNextNotFound/1");
        PrintRatio("BM_SearchNextNotFound/1", "BM_DecodeAllLessons");
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    const int status = RunBenchmarks(argc, argv, reporter);
    DestroyView(gReader.view);
    return status;
}
