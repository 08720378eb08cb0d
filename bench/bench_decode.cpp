// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Lesson decoding and encoding speed on real English text (the World English Bible), each
// figure beside memcpy of the same decoded bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "content/lesson_store.h"
#include "content/palmdoc_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMinText = 3u << 20;

// The text from the file named by DAYLEAF_BENCH_TEXT, else from diatheke; empty when neither.
std::string LoadText() {
    if (const char* path = std::getenv("DAYLEAF_BENCH_TEXT"); path && *path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    std::string text;
    FILE* pipe =
        popen("diatheke -b engWEB2015eb -f plain -k 'Genesis 1:1-Malachi 4:6' 2>/dev/null", "r");
    if (!pipe) return text;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    if (pclose(pipe) != 0) text.clear();
    return text;
}

// Records of about `target` bytes, each ending after a line end, like the day lessons.
std::vector<Bytes> SplitRecords(const std::string& text, size_t target) {
    std::vector<Bytes> records;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = std::min(text.size(), at + target);
        const size_t newline = text.find('\n', end);
        if (newline != std::string::npos && newline + 1 - at <= 0xFFFF) end = newline + 1;
        records.emplace_back(text.begin() + at, text.begin() + end);
        at = end;
    }
    return records;
}

struct ContainerSet {
    std::vector<Bytes> decoded;     // every record, in container order
    std::vector<Bytes> containers;  // up to 11 records each, within the 16-bit area
    std::vector<int> counts;        // records per container
    size_t decodedBytes = 0;
};

ContainerSet MakeSet(const std::string& source, size_t target) {
    ContainerSet set;
    set.decoded = SplitRecords(source, target);
    size_t first = 0;
    while (first < set.decoded.size()) {
        size_t area = 4;
        size_t last = first;
        while (last < set.decoded.size() && last - first < 11) {
            const size_t packed = CompressPalmDoc(set.decoded[last]).size() + 4;
            if (area + packed > 0xFFFF) break;
            area += packed;
            ++last;
        }
        const std::span<const Bytes> group(set.decoded.data() + first, last - first);
        set.containers.push_back(BuildContainer(1, 11, group));
        set.counts.push_back(static_cast<int>(last - first));
        first = last;
    }
    for (const Bytes& r : set.decoded) set.decodedBytes += r.size();
    // A figure for a decoder that gives back other bytes would mean nothing.
    size_t record = 0;
    for (size_t c = 0; c < set.containers.size(); ++c) {
        const Bytes& container = set.containers[c];
        const std::span<const uint8_t> area(container.data() + 6, container.size() - 6);
        for (int i = 0; i < set.counts[c]; ++i, ++record) {
            LessonText text = FindLessonRecord(area, container[0] << 8 | container[1], i);
            const Bytes& want = set.decoded[record];
            if (!text || std::memcmp(text.data(), want.data(), want.size()) != 0) {
                std::fprintf(stderr, "bench_decode: record %zu does not decode back\n", record);
                std::exit(1);
            }
        }
    }
    return set;
}

std::string gText;
std::map<size_t, ContainerSet> gSets;

const ContainerSet& Set(size_t target) {
    auto it = gSets.find(target);
    if (it == gSets.end()) it = gSets.emplace(target, MakeSet(gText, target)).first;
    return it->second;
}

void BM_Decode(benchmark::State& state) {
    const ContainerSet& set = Set(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        for (size_t c = 0; c < set.containers.size(); ++c) {
            const Bytes& container = set.containers[c];
            const uint32_t areaLength = static_cast<uint32_t>(container[0] << 8 | container[1]);
            const std::span<const uint8_t> area(container.data() + 6, container.size() - 6);
            for (int i = 0; i < set.counts[c]; ++i) {
                LessonText text = FindLessonRecord(area, areaLength, i);
                if (!text) {
                    state.SkipWithError("a record did not decode");
                    return;
                }
                benchmark::DoNotOptimize(text.data());
            }
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.decodedBytes));
}

void BM_Memcpy(benchmark::State& state) {
    const ContainerSet& set = Set(static_cast<size_t>(state.range(0)));
    Bytes out(0x10000 + 2);
    for (auto _ : state) {
        for (const Bytes& r : set.decoded) {
            std::memcpy(out.data(), r.data(), r.size());
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.decodedBytes));
}

void BM_Encode(benchmark::State& state) {
    const ContainerSet& set = Set(static_cast<size_t>(state.range(0)));
    size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Bytes& r : set.decoded) {
            const Bytes out = CompressPalmDoc(r);
            packed += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.decodedBytes));
    state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(set.decodedBytes);
}

// Repeated and interleaved (see main) so that the ratios compare medians taken over the same
// stretch of a busy machine.
BENCHMARK(BM_Memcpy)->Arg(4096)->Arg(40960)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_Decode)->Arg(4096)->Arg(40960)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_Encode)->Arg(40960)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Prints the usual table, then each decode and encode figure as MB/s and as a multiple of the
// memcpy time of the same record size.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                median_[name] = seconds;
            } else if (r.run_type == Run::RT_Iteration) {
                single_[name] = seconds;
            }
        }
    }

    void Summarise() const {
        for (const char* size : {"4096", "40960"}) {
            const double copy = Find(std::string("BM_Memcpy/") + size);
            const auto set = gSets.find(std::stoul(size));
            const size_t bytes = set == gSets.end() ? 0 : set->second.decodedBytes;
            for (const char* what : {"BM_Decode/", "BM_Encode/"}) {
                const double t = Find(what + std::string(size));
                if (t <= 0 || copy <= 0) continue;
                std::printf("%s%s: %.1f MB/s, %.1fx memcpy (memcpy %.0f MB/s)\n", what, size,
                            bytes / t / 1e6, t / copy, bytes / copy / 1e6);
            }
        }
    }

private:
    double Find(const std::string& name) const {
        if (const auto it = median_.find(name); it != median_.end()) return it->second;
        const auto it = single_.find(name);
        return it == single_.end() ? 0 : it->second;
    }
    std::map<std::string, double> median_;  // seconds per iteration
    std::map<std::string, double> single_;
};

}  // namespace

int main(int argc, char** argv) {
    gText = LoadText();
    if (gText.size() < kMinText) {
        std::fprintf(stderr,
                     "bench_decode: need at least 3 MB of English text: install diatheke with the "
                     "engWEB2015eb module (Debian: diatheke, sword-text-web) or set "
                     "DAYLEAF_BENCH_TEXT to a text file (got %zu bytes)\n",
                     gText.size());
        return 1;
    }
    std::printf("text: %zu bytes\n", gText.size());
    // Defaults that the command line can override.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summarise();
    benchmark::Shutdown();
    return 0;
}
