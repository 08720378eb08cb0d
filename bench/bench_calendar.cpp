// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Cost of the Hebrew date of a day, beside the civil date of the same days.
#include <benchmark/benchmark.h>

#include "calendar/hebrew_calendar.h"
#include "timed_reporter.h"

namespace {

const FixedDay kFirstDay = GregorianToFixed(1, 1, 2026);
constexpr int kDays = 365;

void BM_FixedToHebrew(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kDays; ++i) benchmark::DoNotOptimize(FixedToHebrew(kFirstDay + i));
    }
    state.counters["per_day"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kDays,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedToHebrew);

// Baseline: the civil conversion FixedToHebrew starts from.
void BM_FixedToGregorian(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kDays; ++i) benchmark::DoNotOptimize(FixedToGregorian(kFirstDay + i));
    }
    state.counters["per_day"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kDays,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedToGregorian);

class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatio per repetition, median (min-max):\n");
        PrintRatio("BM_FixedToHebrew", "BM_FixedToGregorian");
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
