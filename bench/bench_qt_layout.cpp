// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// LayoutText of the edition's largest lesson with the Qt image surface, beside QTextLayout
// breaking the same paragraphs into lines at the same width in the same font.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTextLayout>
#include <cstdio>
#include <memory>
#include <vector>

#include "content/lesson_store.h"
#include "qt/platform/qt_surface.h"
#include "resources/edition.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"
#include "timed_reporter.h"

namespace {

constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 700;

struct Fixture {
    QtSurface surface{nullptr};
    std::unique_ptr<LessonView> view;
    std::vector<QString> paragraphs;  // text paragraphs, widened as drawn
    QFont bodyFont;
    uint32_t lessonBytes = 0;
    LessonId lesson = 0;
};

void Build(Fixture& x) {
    InstallEditionResources();
    LessonText largest;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 31; ++day) {
            const auto id = static_cast<LessonId>(month * 256 + day);
            LessonText t = LoadLesson(id);
            if (t && t.size > largest.size) {
                largest = std::move(t);
                x.lesson = id;
            }
        }
    }
    x.lessonBytes = largest.size;
    ParagraphWalk walk(largest.span());
    Paragraph p;
    while (walk.Next(&p)) {
        if (IsRuleStyle(p.style)) continue;
        QString s(static_cast<qsizetype>(p.textLength), Qt::Uninitialized);
        for (uint32_t i = 0; i < p.textLength; ++i) {
            s[static_cast<qsizetype>(i)] =
                QChar(DisplayCharacter(largest.data()[p.textOffset + i]));
        }
        x.paragraphs.push_back(s);
    }
    const Rect area{0, 0, kWidth, kHeight};
    x.view = CreateView(&x.surface, &area, FontChoice{}, 100);
    LayoutText(x.view.get(), &largest, OldText::Release);
    // The body font as the view made it.
    for (const StyleFontEntry& e : x.view->fontCache) {
        if (e.key == 1) x.bodyFont = x.surface.FontOf(e.font);
    }
}

Fixture& Shared() {
    static Fixture f;
    static bool built = false;
    if (!built) {
        built = true;
        Build(f);
    }
    return f;
}

void BM_LayoutText_QtSurface(benchmark::State& state) {
    Fixture& f = Shared();
    bool failed = false;
    for (auto _ : state) {
        failed |= LayoutText(f.view.get(), &f.view->text, OldText::Keep) != ViewStatus::Ok;
        benchmark::DoNotOptimize(f.view->rowCount);
    }
    if (failed) state.SkipWithError("LayoutText failed");
    state.counters["lines"] = f.view->lineCount;
    state.counters["bytes"] = f.lessonBytes;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.lessonBytes);
}

void BM_QTextLayout_SameParagraphs(benchmark::State& state) {
    Fixture& f = Shared();
    int lines = 0;
    for (auto _ : state) {
        lines = 0;
        for (const QString& text : f.paragraphs) {
            QTextLayout layout(text, f.bodyFont);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kWidth);
                ++lines;
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["lines"] = lines;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * f.lessonBytes);
}

BENCHMARK(BM_LayoutText_QtSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QTextLayout_SameParagraphs)->Unit(benchmark::kMicrosecond);

class RatioReporter : public TimedReporter {
    void Summarise() override {
        const Fixture& f = Shared();
        std::printf(
            "\nlargest lesson 0x%04X, %u bytes, width %d; ratio per repetition, median "
            "(min-max):\n",
            f.lesson, f.lessonBytes, kWidth);
        PrintRatio("BM_LayoutText_QtSurface", "BM_QTextLayout_SameParagraphs");
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
}
