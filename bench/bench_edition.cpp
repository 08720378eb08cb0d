// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The shipped edition: packing it from its sources, and our compressor alone on its lessons,
// beside a plain PalmDoc encoder written from the format (the nearest earlier match found by
// scanning the window, 4096-byte records) compressing the same text; with the compressed size
// each gives. Interleaved rounds, ratios within each round.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "content/lesson_store.h"
#include "content/palmdoc_encoder.h"
#include "resources/edition.h"
#include "rounds.h"
#include "tools/pack/edition_source.h"

namespace {

struct Corpus {
    std::vector<SourceFile> sources;
    std::vector<std::vector<uint8_t>> lessons;  // the index last
    std::vector<uint8_t> text;                  // every lesson one after the other
    size_t storedBytes = 0;                     // the containers as shipped
};

Corpus Load() {
    Corpus c;
    EditionSource edition;
    std::string error;
    for (const ResourceEntry& e : EditionResources()) {
        UnpackContainer(e.number, std::span(e.bytes, e.size), &edition, &error);
        c.storedBytes += e.size;
    }
    for (const SourceLesson& l : edition.lessons) c.lessons.push_back(l.bytes);
    c.lessons.push_back(edition.index);
    for (const auto& l : c.lessons) c.text.insert(c.text.end(), l.begin(), l.end());
    c.sources = FormatEditionSources(edition);
    return c;
}

// The baseline encoder, from the format alone: 0x01-0x08 copy that many literal bytes,
// 0x00 and 0x09-0x7F stand for themselves, 0x80-0xBF start a two-byte pair (11 bits of
// distance, 3 bits of length - 3), 0xC0-0xFF are a space and the byte xor 0x80. At each position
// it scans the window back for the longest match, nearest first, and takes it when it is 3 bytes
// or more.
constexpr size_t kPlainRecord = 4096;

void PlainRecord(const uint8_t* in, size_t n, std::vector<uint8_t>* out) {
    uint8_t literal[8];
    size_t literals = 0;
    const auto flush = [&] {
        if (literals == 0) return;
        out->push_back(static_cast<uint8_t>(literals));
        out->insert(out->end(), literal, literal + literals);
        literals = 0;
    };
    size_t i = 0;
    while (i < n) {
        size_t bestLength = 0, bestDistance = 0;
        const size_t limit = std::min<size_t>(10, n - i);
        if (limit >= 3) {
            const size_t farthest = i > 2047 ? i - 2047 : 0;
            for (size_t j = i; j-- > farthest;) {
                size_t k = 0;
                while (k < limit && in[j + k] == in[i + k]) ++k;
                if (k > bestLength) {
                    bestLength = k;
                    bestDistance = i - j;
                    if (k == limit) break;
                }
            }
        }
        if (bestLength >= 3) {
            flush();
            const unsigned v = 0x8000u | static_cast<unsigned>(bestDistance) << 3 |
                               static_cast<unsigned>(bestLength - 3);
            out->push_back(static_cast<uint8_t>(v >> 8));
            out->push_back(static_cast<uint8_t>(v));
            i += bestLength;
        } else if (in[i] == ' ' && i + 1 < n && in[i + 1] >= 0x40 && in[i + 1] <= 0x7F) {
            flush();
            out->push_back(static_cast<uint8_t>(in[i + 1] ^ 0x80));
            i += 2;
        } else if (in[i] == 0 || (in[i] >= 0x09 && in[i] <= 0x7F)) {
            flush();
            out->push_back(in[i++]);
        } else {
            literal[literals++] = in[i++];
            if (literals == sizeof literal) flush();
        }
    }
    flush();
}

// Every record compressed; the records' sizes in `sizes` (compressed, decoded).
std::vector<uint8_t> PlainCompress(const std::vector<uint8_t>& text,
                                   std::vector<std::pair<size_t, size_t>>* sizes) {
    std::vector<uint8_t> out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size(); at += kPlainRecord) {
        const size_t n = std::min(kPlainRecord, text.size() - at);
        const size_t before = out.size();
        PlainRecord(text.data() + at, n, &out);
        if (sizes) sizes->push_back({out.size() - before, n});
    }
    return out;
}

// The baseline must give the text back through the reader's own decoder, or its time means
// nothing.
bool PlainRoundTrips(const Corpus& c, size_t* compressed) {
    std::vector<std::pair<size_t, size_t>> sizes;
    const std::vector<uint8_t> packed = PlainCompress(c.text, &sizes);
    *compressed = packed.size();
    size_t from = 0, to = 0;
    for (const auto& [length, n] : sizes) {
        if (length > 0xFFFF) return false;
        const LessonRecord record{packed.data() + from, static_cast<uint16_t>(length),
                                  static_cast<uint16_t>(n)};
        const LessonText back = Decompress(record);
        if (!back || std::memcmp(back.data(), c.text.data() + to, n) != 0) return false;
        from += length;
        to += n;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const Corpus c = Load();
    size_t plainBytes = 0;
    if (!PlainRoundTrips(c, &plainBytes)) {
        std::fprintf(stderr, "bench_edition: the plain encoder's output does not decode back\n");
        return 1;
    }
    size_t oursBytes = 0;
    for (const auto& l : c.lessons) oursBytes += CompressPalmDoc(l).size();

    const std::string pack = "pack the edition from its sources";
    const std::string ours = "our compressor, each lesson";
    const std::string plain = "plain PalmDoc encoder, 4096-byte records";
    Rounds r;
    r.AddTimed(pack, [&c] {
        EditionSource edition;
        std::string error;
        for (const SourceFile& f : c.sources) ParseEditionSource(f.text, f.name, &edition, &error);
        std::vector<PackedResource> packed;
        if (!PackEdition(edition, &packed, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return false;
        }
        Keep(packed.data());
        return true;
    });
    r.AddTimed(ours, [&c] {
        for (const auto& l : c.lessons) Keep(CompressPalmDoc(l).data());
        return true;
    });
    r.AddTimed(plain, [&c] {
        Keep(PlainCompress(c.text, nullptr).data());
        return true;
    });
    if (!r.Run(rounds)) return 1;

    const double decoded = static_cast<double>(c.text.size());
    std::printf("%zu lessons, %zu bytes decoded\n", c.lessons.size(), c.text.size());
    std::printf(
        "  compressed: shipped containers %zu (%.3f), our compressor %zu (%.3f), "
        "plain encoder %zu (%.3f)\n",
        c.storedBytes, static_cast<double>(c.storedBytes) / decoded, oursBytes,
        static_cast<double>(oursBytes) / decoded, plainBytes,
        static_cast<double>(plainBytes) / decoded);
    r.PrintTimes("time");
    std::printf("ratio within each round, median (min, max):\n");
    r.PrintRatio(pack, plain);
    r.PrintRatio(ours, plain);
    return 0;
}
