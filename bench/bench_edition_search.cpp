// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A search that finds nothing (the whole walk) in the regular edition beside the same search in
// the complete edition, on a common-cycle day and on a leap-cycle day, measured in the same run.
// The complete edition installs both sets; its walk keeps the current id's leap-cycle bit, so
// it scans one set, and its time per lesson scanned should stay near the regular edition's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/headless/recording_window_host.h"
#include "resources/edition.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/lesson_view.h"
#include "textview/search.h"
#include "textview/text_window.h"
#include "timed_reporter.h"

namespace {

constexpr char kMissing[] = "Zebra quux";  // in no lesson, in either letter case

struct Scanned {
    size_t lessons = 0;
    size_t bytes = 0;
};
std::map<std::string, Scanned> gScanned;

// The lessons one walk of the current id's set decodes: every loadable id of its kind.
Scanned CountScanned(LessonId current) {
    Scanned s;
    const LessonId flag = current & kLeapCycleBit;
    for (int month = 1; month <= 14; ++month) {
        for (int day = 1; day <= 31; ++day) {
            if (const LessonText t = LoadLesson(static_cast<LessonId>(flag | month << 8 | day))) {
                ++s.lessons;
                s.bytes += t.size;
            }
        }
    }
    return s;
}

void Prepare(EditionKind kind, GregorianDate day, RecordingWindowHost& window) {
    DestroyView(gReader.view);
    ClearResources();
    InstallEditionTables(kind, EditionResources(), LeapEditionResources());
    gReader.day = CurrentDay{};
    gReader.textWindow = TextWindow{};
    gReader.textWindow.barHeight = 26;
    SetCurrentDay(GregorianToFixed(day.month, day.day, day.year), 1);
    BuildView(window);
    ResizeView(window, 240, 268);
    std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
    std::memcpy(gReader.settings.searchString, kMissing, std::strlen(kMissing));
    gReader.settings.flags &= ~FlagMatchCase;
}

void SearchAll(benchmark::State& state, EditionKind kind, GregorianDate day, const char* name) {
    RecordingWindowHost window;
    Prepare(kind, day, window);
    const Scanned scanned = CountScanned(gReader.day.lessonId);
    gScanned[name] = scanned;
    for (auto _ : state) {
        if (SearchNext(&window)) state.SkipWithError("found");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * scanned.bytes));
    state.counters["lessons"] = static_cast<double>(scanned.lessons);
    DestroyView(gReader.view);
}

void BM_RegularCommonDay(benchmark::State& state) {
    SearchAll(state, EditionKind::Regular, {6, 1, 2026}, "BM_RegularCommonDay");
}
void BM_CompleteCommonDay(benchmark::State& state) {
    SearchAll(state, EditionKind::Complete, {6, 1, 2026}, "BM_CompleteCommonDay");
}
void BM_CompleteLeapDay(benchmark::State& state) {
    SearchAll(state, EditionKind::Complete, {12, 18, 2026}, "BM_CompleteLeapDay");
}
BENCHMARK(BM_RegularCommonDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteCommonDay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteLeapDay)->Unit(benchmark::kMillisecond);

// Prints the time per lesson scanned and per decoded byte beside the regular edition's (medians
// over the repetitions, and the spread of the per-repetition ratio).
class RatioReporter : public TimedReporter {
    void Summarise() override {
        const char* base = "BM_RegularCommonDay";
        const Scanned& b = gScanned[base];
        const Spread t = Time(base);
        if (t.count == 0 || b.lessons == 0) return;
        std::printf("\nregular: %zu lessons, %.1f us per lesson scanned (median)\n", b.lessons,
                    1000 * t.median / static_cast<double>(b.lessons));
        for (const char* name : {"BM_CompleteCommonDay", "BM_CompleteLeapDay"}) {
            const Scanned& s = gScanned[name];
            const Spread r = Ratio(name, base);
            if (r.count == 0 || s.lessons == 0) continue;
            const double lessons = static_cast<double>(b.lessons) / static_cast<double>(s.lessons);
            const double bytes = static_cast<double>(b.bytes) / static_cast<double>(s.bytes);
            std::printf(
                "%-22s %zu lessons: per lesson / regular %.2f (%.2f-%.2f), per byte / regular "
                "%.2f (%.2f-%.2f)\n",
                name, s.lessons, r.median * lessons, r.min * lessons, r.max * lessons,
                r.median * bytes, r.min * bytes, r.max * bytes);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, 7);
}
