// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Searching all lessons of the built-in edition: decoding beside memcpy of the decoded bytes,
// a search that finds nothing beside decoding plus a plain substring scan, and the
// case-folding search beside the exact one. The ratios are printed after the figures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "content/lesson_store.h"
#include "resources/edition.h"
#include "textview/find_text.h"
#include "timed_reporter.h"

namespace {

// Absent from the edition, and starting with a common letter so the scan cannot skip ahead.
constexpr std::string_view kAbsent = "thereupon the lightsabre";

std::span<const uint8_t> Needle() {
    return {reinterpret_cast<const uint8_t*>(kAbsent.data()), kAbsent.size()};
}

struct Corpus {
    std::vector<LessonId> ids;
    std::vector<LessonText> texts;  // decoded once, for the scans that need no decoding
    std::vector<uint8_t> joined;    // every decoded lesson back to back
    size_t largest = 0;
};

const Corpus& TheCorpus() {
    static const Corpus corpus = [] {
        InstallEditionResources();
        Corpus c;
        for (int month = 1; month <= 13; ++month) {
            for (int day = 1; day <= 31; ++day) {
                const auto id = static_cast<LessonId>(month * 256 + day);
                LessonText text = LoadLesson(id);
                if (!text) continue;
                c.ids.push_back(id);
                c.joined.insert(c.joined.end(), text.data(), text.data() + text.size);
                c.largest = std::max<size_t>(c.largest, text.size);
                c.texts.push_back(std::move(text));
            }
        }
        return c;
    }();
    return corpus;
}

void SetBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(TheCorpus().joined.size()));
}

void BM_DecodeAll(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        for (LessonId id : c.ids) {
            LessonText text = LoadLesson(id);
            benchmark::DoNotOptimize(text.data());
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_DecodeAll);

void BM_MemcpyAll(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    std::vector<uint8_t> out(c.largest);
    for (auto _ : state) {
        for (const LessonText& text : c.texts) {
            std::memcpy(out.data(), text.data(), text.size);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_MemcpyAll);

void SearchNothing(benchmark::State& state, bool matchCase) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        for (LessonId id : c.ids) {
            const LessonText text = LoadLesson(id);
            if (FindInText(text.span(), 0, Needle(), matchCase) != 0) state.SkipWithError("hit");
        }
    }
    SetBytes(state);
}
void BM_SearchNothingExact(benchmark::State& state) { SearchNothing(state, true); }
void BM_SearchNothingIgnoringCase(benchmark::State& state) { SearchNothing(state, false); }
BENCHMARK(BM_SearchNothingExact);
BENCHMARK(BM_SearchNothingIgnoringCase);

// Baseline: the same decoding, each lesson scanned with memmem as soon as it is decoded (while
// it is in the cache, as the search scans it).
void BM_DecodeAllThenPlainScan(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        for (LessonId id : c.ids) {
            const LessonText text = LoadLesson(id);
            benchmark::DoNotOptimize(
                memmem(text.data(), text.size, kAbsent.data(), kAbsent.size()));
        }
    }
    SetBytes(state);
}
BENCHMARK(BM_DecodeAllThenPlainScan);

void ScanDecoded(benchmark::State& state, bool matchCase) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        for (const LessonText& text : c.texts) {
            if (FindInText(text.span(), 0, Needle(), matchCase) != 0) state.SkipWithError("hit");
        }
    }
    SetBytes(state);
}
void BM_FindExactDecoded(benchmark::State& state) { ScanDecoded(state, true); }
void BM_FindIgnoringCaseDecoded(benchmark::State& state) { ScanDecoded(state, false); }
BENCHMARK(BM_FindExactDecoded);
BENCHMARK(BM_FindIgnoringCaseDecoded);

void BM_PlainScanDecoded(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            memmem(c.joined.data(), c.joined.size(), kAbsent.data(), kAbsent.size()));
    }
    SetBytes(state);
}
BENCHMARK(BM_PlainScanDecoded);

// Prints each figure's ratio to its baseline once all have run.
class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatios (figure / baseline) per repetition, median (min-max):\n");
        PrintRatio("BM_DecodeAll", "BM_MemcpyAll");
        PrintRatio("BM_SearchNothingExact", "BM_DecodeAllThenPlainScan", 1.5);
        PrintRatio("BM_SearchNothingIgnoringCase", "BM_DecodeAllThenPlainScan", 1.5);
        PrintRatio("BM_FindIgnoringCaseDecoded", "BM_FindExactDecoded", 2);
        PrintRatio("BM_FindExactDecoded", "BM_PlainScanDecoded");
    }
};

}  // namespace

int main(int argc, char** argv) {
    const Corpus& c = TheCorpus();
    std::printf("%zu lessons, %zu decoded bytes\n", c.ids.size(), c.joined.size());
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
