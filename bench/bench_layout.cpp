// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Layout of a 45 KB lesson-like text and of the edition's longest lesson at 240 and 1000 pixels,
// beside the least work that gives the same lines: the characters of each line LayoutText chose
// measured once from the width table and the line table filled, with no search for the breaks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/recording_surface.h"
#include "resources/edition.h"
#include "textview/lesson_view.h"
#include "timed_reporter.h"

namespace {

// Advances of a small proportional face: narrow i, l, punctuation; wide m, w, capitals.
FakeFontMetrics ProportionalMetrics(const FakeFontRequest& request) {
    FakeFontMetrics m;
    const int32_t h = request.pixelHeight > 0 ? request.pixelHeight : 13;
    m.charHeight = h;
    for (int c = 0; c < 256; ++c) {
        int w = 6;
        if (c == ' ') w = 3;
        else if (c == 'i' || c == 'l' || c == 'j' || c == '.' || c == ',' || c == '\'') w = 2;
        else if (c == 'f' || c == 't' || c == 'r' || c == ':' || c == ';') w = 4;
        else if (c == 'm' || c == 'w') w = 9;
        else if (c >= 'A' && c <= 'Z') w = (c == 'M' || c == 'W') ? 10 : 8;
        else if (c >= 'a' && c <= 'z') w = 6;
        else if (c >= '0' && c <= '9') w = 6;
        m.widths[c] = static_cast<int16_t>(w * h / 13 > 0 ? w * h / 13 : 1);
    }
    m.otherWidth = 6;
    return m;
}

// A lesson of about 45 KB: a heading, verses with number labels, some continuation paragraphs,
// body paragraphs and rules.
std::vector<uint8_t> LessonLikeBytes() {
    static const char* kWords[] = {"the",    "and",   "of",      "LORD",   "said",  "unto",
                                   "people", "house", "brought", "land",   "which", "them",
                                   "that",   "shall", "before",  "waters", "God's", "well-known",
                                   "in",     "to",    "a",       "his",    "for",   "Israel"};
    std::vector<uint8_t> out;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    auto paragraph = [&](uint8_t style, uint8_t measure, const std::string& text) {
        out.push_back(style);
        out.push_back(measure);
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
    };
    paragraph(0xCC, 0, "Genesis Chapter 1");
    int verse = 1;
    while (out.size() < 45000) {
        std::string text;
        const uint32_t kind = next() % 10;
        if (kind < 7) {
            text.append(std::to_string(verse++));
            text.push_back(' ');
        }
        if (kind == 7) text.push_back(' ');
        const uint32_t words = 8 + next() % 60;
        for (uint32_t w = 0; w < words; ++w) {
            if (w) text += ' ';
            text += kWords[next() % (sizeof(kWords) / sizeof(kWords[0]))];
        }
        text += '.';
        if (kind < 8) {
            paragraph(0x81, 64, text);
        } else if (kind == 8) {
            paragraph(0x81, 0, text);
        } else {
            paragraph(0xC7, 197, "");
        }
    }
    out.insert(out.end(), {0, 0, 0, 0});
    return out;
}

// The longest lesson of the shipped edition, or the lesson-like text.
const std::vector<uint8_t>& BenchBytes(bool edition) {
    static const std::vector<uint8_t> built = LessonLikeBytes();
    if (!edition) return built;
    static const std::vector<uint8_t> longest = [] {
        InstallEditionResources();
        std::vector<uint8_t> best;
        for (int month = 1; month <= 13; ++month) {
            for (int day = 1; day <= 31; ++day) {
                LessonText text = LoadLesson(static_cast<LessonId>((month << 8) | day));
                if (text && text.size > best.size())
                    best.assign(text.data(), text.data() + text.size);
            }
        }
        return best.empty() ? LessonLikeBytes() : best;
    }();
    return longest;
}

LessonText MakeText(const std::vector<uint8_t>& bytes) {
    LessonText text;
    text.bytes = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(text.bytes.get(), bytes.data(), bytes.size());
    text.size = static_cast<uint32_t>(bytes.size());
    return text;
}

// The lines LayoutText makes of bytes at width room, as its table has them.
std::vector<ViewLine> LinesOf(const std::vector<uint8_t>& bytes, int32_t room) {
    RecordingSurface surface(ProportionalMetrics);
    const Rect area{0, 0, room, 300};
    auto view = CreateView(&surface, &area, FontChoice{}, 100);
    LessonText text = MakeText(bytes);
    LayoutText(view.get(), &text, OldText::Release);
    std::vector<ViewLine> lines(view->lines.get(), view->lines.get() + view->lineCount);
    DestroyView(view);
    return lines;
}

// The baseline's work: each chosen line's characters summed once into its width, into a table.
uint32_t MeasureLines(const std::vector<uint8_t>& bytes, const std::vector<ViewLine>& chosen,
                      const int16_t* widths, ViewLine* out) {
    uint32_t total = 0;
    for (size_t i = 0; i < chosen.size(); ++i) {
        const ViewLine& c = chosen[i];
        // Four sums, so that the loop waits on loads rather than on one running total.
        int32_t w0 = 0, w1 = 0, w2 = 0, w3 = 0;
        const uint8_t* p = bytes.data() + c.start;
        uint32_t k = 0;
        for (; k + 4 <= c.length; k += 4) {
            w0 += widths[p[k]];
            w1 += widths[p[k + 1]];
            w2 += widths[p[k + 2]];
            w3 += widths[p[k + 3]];
        }
        for (; k < c.length; ++k) w0 += widths[p[k]];
        const int32_t w = w0 + w1 + w2 + w3;
        out[i] = c;
        out[i].width = static_cast<uint16_t>(w);
        total += static_cast<uint32_t>(w);
    }
    return total;
}

void BM_LayoutText(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = BenchBytes(state.range(1) != 0);
    RecordingSurface surface(ProportionalMetrics);
    const Rect area{0, 0, static_cast<int32_t>(state.range(0)), 300};
    auto view = CreateView(&surface, &area, FontChoice{}, 100);
    LessonText text = MakeText(bytes);
    LayoutText(view.get(), &text, OldText::Release);
    for (auto _ : state) {
        benchmark::DoNotOptimize(LayoutText(view.get(), &view->text, OldText::Keep));
        benchmark::DoNotOptimize(view->lineCount);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["lines"] = view->lineCount;
    DestroyView(view);
}

void BM_MeasureSameLines(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = BenchBytes(state.range(1) != 0);
    const FakeFontMetrics metrics = ProportionalMetrics(FakeFontRequest{});
    const std::vector<ViewLine> chosen = LinesOf(bytes, static_cast<int32_t>(state.range(0)));
    std::vector<ViewLine> out(chosen.size() + 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MeasureLines(bytes, chosen, metrics.widths.data(), out.data()));
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    state.counters["lines"] = static_cast<double>(chosen.size());
}

class RatioReporter : public TimedReporter {
    void Summarise() override {
        std::printf("\nLayoutText / the same lines measured, per repetition, median (min-max):\n");
        for (const char* args : {"240/0", "1000/0", "240/1", "1000/1"}) {
            PrintRatio(std::string("BM_LayoutText/") + args,
                       std::string("BM_MeasureSameLines/") + args);
        }
    }
};

}  // namespace

// Arguments: the area's width; 0 the lesson-like text, 1 the edition's longest lesson.
BENCHMARK(BM_LayoutText)->ArgsProduct({{240, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MeasureSameLines)->ArgsProduct({{240, 1000}, {0, 1}})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
