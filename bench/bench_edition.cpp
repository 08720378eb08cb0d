// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The shipped edition: its compressed size as a share of its decoded size, and the time to pack
// it from its sources, beside memcpy of the same decoded bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/edition.h"
#include "timed_reporter.h"
#include "tools/pack/edition_source.h"

namespace {

struct Corpus {
    std::vector<SourceFile> sources;
    size_t decodedBytes = 0;
    size_t compressedBytes = 0;  // the containers as stored
};

const Corpus& TheCorpus() {
    static const Corpus corpus = [] {
        Corpus c;
        EditionSource edition;
        std::string error;
        for (const ResourceEntry& e : EditionResources()) {
            UnpackContainer(e.number, std::span(e.bytes, e.size), &edition, &error);
            c.compressedBytes += e.size;
        }
        for (const SourceLesson& l : edition.lessons) c.decodedBytes += l.bytes.size();
        c.decodedBytes += edition.index.size();
        c.sources = FormatEditionSources(edition);
        return c;
    }();
    return corpus;
}

void SetCounters(benchmark::State& state, const Corpus& c) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.decodedBytes));
    state.counters["decoded_bytes"] = static_cast<double>(c.decodedBytes);
    state.counters["compressed_bytes"] = static_cast<double>(c.compressedBytes);
    state.counters["compressed_share"] =
        static_cast<double>(c.compressedBytes) / static_cast<double>(c.decodedBytes);
}

// Reading every source file and packing the 37 containers, as dayleaf-pack does without I/O.
void BM_PackEdition(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    for (auto _ : state) {
        EditionSource edition;
        std::string error;
        for (const SourceFile& f : c.sources) ParseEditionSource(f.text, f.name, &edition, &error);
        std::vector<PackedResource> packed;
        if (!PackEdition(edition, &packed, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(packed.data());
    }
    SetCounters(state, c);
}
BENCHMARK(BM_PackEdition)->Unit(benchmark::kMillisecond);

// Baseline: copying the decoded edition once.
void BM_MemcpyEdition(benchmark::State& state) {
    const Corpus& c = TheCorpus();
    std::vector<uint8_t> from(c.decodedBytes, 'a'), to(c.decodedBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, c);
}
BENCHMARK(BM_MemcpyEdition)->Unit(benchmark::kMillisecond);

class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatio per repetition, median (min-max):\n");
        PrintRatio("BM_PackEdition", "BM_MemcpyEdition");
    }
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, 5);
}
