// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Lesson decoding and encoding speed on real English text (the World English Bible). Decoding is
// compared with decoders doing the same work on the same records in the same run: a plain
// byte-at-a-time PalmDoc decoder written here, and libmobi's (a widely used e-book library)
// decoding the same records as a PalmDoc file. memcpy of the decoded bytes stays as information:
// its speed hangs on the machine's memory bandwidth, a decoder's on its loop.
#include <benchmark/benchmark.h>
#include <mobi.h>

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
#include "timed_reporter.h"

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

// The PalmDoc decoder as it is usually written: one byte of input at a time, every copy checked
// against both buffers. Gives the decoded length, or -1 for a record that does not decode.
long DecodeBytewise(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0, o = 0;
    while (i < inSize) {
        const uint8_t c = in[i++];
        if (c >= 1 && c <= 8) {
            if (i + c > inSize || o + c > outSize) return -1;
            for (uint8_t k = 0; k < c; ++k) out[o++] = in[i++];
        } else if (c < 0x80) {
            if (o >= outSize) return -1;
            out[o++] = c;
        } else if (c >= 0xC0) {
            if (o + 2 > outSize) return -1;
            out[o++] = ' ';
            out[o++] = c ^ 0x80;
        } else {
            if (i >= inSize) return -1;
            const unsigned pair = static_cast<unsigned>(c) << 8 | in[i++];
            const size_t distance = (pair >> 3) & 0x7FF;
            const size_t length = (pair & 7) + 3;
            if (distance == 0 || distance > o || o + length > outSize) return -1;
            for (size_t k = 0; k < length; ++k, ++o) out[o] = out[o - distance];
        }
    }
    return static_cast<long>(o);
}

void Put16(Bytes& b, size_t at, unsigned v) {
    b[at] = static_cast<uint8_t>(v >> 8);
    b[at + 1] = static_cast<uint8_t>(v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, v >> 16);
    Put16(b, at + 2, v & 0xFFFF);
}

// A PalmDoc file ("TEXtREAd") of the packed records: the 78-byte database header, the record
// list, the PalmDoc header record and the text records.
Bytes PalmDocFile(const std::vector<Bytes>& packed, size_t textLength, size_t largest) {
    const size_t count = packed.size() + 1;
    const size_t listEnd = 78 + 8 * count + 2;
    Bytes file(listEnd + 16);
    std::memcpy(file.data(), "Dayleaf bench", 13);
    std::memcpy(file.data() + 60, "TEXtREAd", 8);
    Put16(file, 76, static_cast<unsigned>(count));
    std::vector<size_t> offsets{listEnd};
    Put16(file, listEnd, 2);  // PalmDoc compression
    Put32(file, listEnd + 4, static_cast<uint32_t>(textLength));
    Put16(file, listEnd + 8, static_cast<unsigned>(packed.size()));
    Put16(file, listEnd + 10, static_cast<unsigned>(largest));
    for (const Bytes& p : packed) {
        offsets.push_back(file.size());
        file.insert(file.end(), p.begin(), p.end());
    }
    for (size_t r = 0; r < count; ++r) {
        Put32(file, 78 + 8 * r, static_cast<uint32_t>(offsets[r]));
        Put32(file, 78 + 8 * r + 4, static_cast<uint32_t>(r));  // attributes 0, unique id r
    }
    return file;
}

struct MobiDeleter {
    void operator()(MOBIData* m) const { mobi_free(m); }
};

struct ContainerSet {
    std::vector<Bytes> decoded;                   // every record, in container order
    std::vector<Bytes> packed;                    // each record alone, as PalmDoc compresses it
    std::unique_ptr<MOBIData, MobiDeleter> mobi;  // the packed records as a PalmDoc file
    size_t largest = 0;                           // the longest decoded record
    std::vector<Bytes> containers;                // up to 11 records each, within the 16-bit area
    std::vector<int> counts;                      // records per container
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
    for (const Bytes& r : set.decoded) {
        set.decodedBytes += r.size();
        set.largest = std::max(set.largest, r.size());
        set.packed.push_back(CompressPalmDoc(r));
    }
    // A figure for a decoder that gives back other bytes would mean nothing.
    Bytes out(set.largest);
    std::string joined;
    for (size_t r = 0; r < set.decoded.size(); ++r) {
        const Bytes& want = set.decoded[r];
        const long n =
            DecodeBytewise(set.packed[r].data(), set.packed[r].size(), out.data(), out.size());
        if (n != static_cast<long>(want.size()) || std::memcmp(out.data(), want.data(), n) != 0) {
            std::fprintf(stderr, "bench_decode: record %zu: the plain decoder differs\n", r);
            std::exit(1);
        }
        joined.append(want.begin(), want.end());
    }
    const Bytes file = PalmDocFile(set.packed, set.decodedBytes, set.largest);
    set.mobi.reset(mobi_init());
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    const bool loaded = set.mobi && f && mobi_load_file(set.mobi.get(), f) == MOBI_SUCCESS;
    if (f) std::fclose(f);
    std::string rawml(set.mobi ? mobi_get_text_maxsize(set.mobi.get()) + 1 : 0, '\0');
    size_t length = rawml.size();
    if (!loaded || mobi_get_rawml(set.mobi.get(), rawml.data(), &length) != MOBI_SUCCESS ||
        length != joined.size() || rawml.compare(0, length, joined) != 0) {
        std::fprintf(stderr, "bench_decode: libmobi does not decode the records back\n");
        set.mobi.reset();
    }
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

void BM_DecodeBytewise(benchmark::State& state) {
    const ContainerSet& set = Set(static_cast<size_t>(state.range(0)));
    Bytes out(set.largest);
    for (auto _ : state) {
        for (const Bytes& p : set.packed) {
            benchmark::DoNotOptimize(DecodeBytewise(p.data(), p.size(), out.data(), out.size()));
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set.decodedBytes));
}

void BM_DecodeLibmobi(benchmark::State& state) {
    const ContainerSet& set = Set(static_cast<size_t>(state.range(0)));
    if (!set.mobi) {
        state.SkipWithError("libmobi could not read the records");
        return;
    }
    std::string text(mobi_get_text_maxsize(set.mobi.get()) + 1, '\0');
    for (auto _ : state) {
        size_t length = text.size();
        if (mobi_get_rawml(set.mobi.get(), text.data(), &length) != MOBI_SUCCESS) {
            state.SkipWithError("libmobi failed");
            return;
        }
        benchmark::DoNotOptimize(text.data());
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
BENCHMARK(BM_DecodeBytewise)->Arg(4096)->Arg(40960)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_DecodeLibmobi)->Arg(4096)->Arg(40960)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_Encode)->Arg(40960)->Unit(benchmark::kMillisecond)->Repetitions(3);

// Prints the usual table, the spreads, then each decode figure as MB/s and beside the decoders
// doing the same work, and beside memcpy for information.
class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nRatio per repetition, median (min-max):\n");
        for (const char* size : {"4096", "40960"}) {
            const std::string decode = std::string("BM_Decode/") + size;
            PrintRatio(decode, std::string("BM_DecodeBytewise/") + size);
            PrintRatio(decode, std::string("BM_DecodeLibmobi/") + size);
            PrintRatio(decode, std::string("BM_Memcpy/") + size);
            PrintRatio(std::string("BM_Encode/") + size, std::string("BM_Memcpy/") + size);
            const auto set = gSets.find(std::stoul(size));
            if (set == gSets.end()) continue;
            const double bytes = static_cast<double>(set->second.decodedBytes);
            for (const char* what : {"BM_Decode/", "BM_DecodeBytewise/", "BM_DecodeLibmobi/",
                                     "BM_Memcpy/", "BM_Encode/"}) {
                const std::string name = what + std::string(size);
                const Spread t = Time(name);
                if (t.count == 0) continue;
                const double perSecond = name.rfind("BM_Encode", 0) == 0 ? 1e3 : 1e6;
                std::printf("  %-26s %8.1f MB/s median (%.1f-%.1f)\n", name.c_str(),
                            bytes / t.median * perSecond / 1e6, bytes / t.max * perSecond / 1e6,
                            bytes / t.min * perSecond / 1e6);
            }
        }
    }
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
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter, 7);
}
