// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// LayoutText of the edition's largest lesson with the Qt image surface, beside QTextLayout
// measuring the same lines: each line the view laid out, its characters in its style's font at
// the same width. Interleaved rounds, the ratio within each round.
#include <QGuiApplication>
#include <QTextLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "content/lesson_store.h"
#include "qt/platform/qt_surface.h"
#include "resources/edition.h"
#include "rounds.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"

namespace {

// Two benchmarks share one fixture, built on first use: a view already laid out once, and the text
// paragraphs of the same lesson as QStrings. One times LayoutText over the text held in the view,
// the other feeds the strings to QTextLayout. The Qt side borrows its font from the view's cache,
// so the fixture lays the view out before it looks the font up. The reporter reads the same
// fixture for its heading and then prints the ratio.
constexpr int32_t kWidth = 560;
constexpr int32_t kHeight = 700;

// One line as the view laid it out: the characters drawn at its x, in its font.
struct MeasuredLine {
    QString text;
    QFont font;
    int32_t width = 0;  // as the view measured it
};

struct Fixture {
    QtSurface surface{nullptr};
    std::unique_ptr<LessonView> view;
    std::vector<MeasuredLine> lines;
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
    const Rect area{0, 0, kWidth, kHeight};
    x.view = CreateView(&x.surface, &area, FontChoice{}, 100);
    LayoutText(x.view.get(), &largest, OldText::Release);
    const LessonView& v = *x.view;
    const uint8_t* bytes = v.text.data();
    for (uint16_t i = 0; i < v.lineCount; ++i) {
        const ViewLine& line = v.lines[i];
        if (line.length == 0) continue;
        // A labelled line starts at its label; its text is the word after it.
        uint32_t at = line.start;
        if (line.labelWidth > 0) {
            while (at < v.text.size && bytes[at] != ' ') ++at;
            while (at < v.text.size && bytes[at] == ' ') ++at;
        }
        MeasuredLine m;
        m.text.resize(line.length);
        for (uint16_t k = 0; k < line.length && at + k < v.text.size; ++k) {
            m.text[k] = QChar(DisplayCharacter(bytes[at + k]));
        }
        for (const StyleFontEntry& e : v.fontCache) {
            if (e.key == (line.style & kFontKeyMask)) m.font = x.surface.FontOf(e.font);
        }
        m.width = line.width;
        x.lines.push_back(std::move(m));
    }
}

// QTextLayout's measure of every line; how many it kept whole at the view's width, and the
// largest difference from the view's width.
struct Agreement {
    int whole = 0;
    double widest = 0;
};

Agreement MeasureLines(const std::vector<MeasuredLine>& lines) {
    Agreement a;
    for (const MeasuredLine& m : lines) {
        QTextLayout layout(m.text, m.font);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setLineWidth(kWidth);
        layout.endLayout();
        if (line.textLength() >= m.text.size()) ++a.whole;
        a.widest = std::max(a.widest, std::abs(line.naturalTextWidth() - m.width));
    }
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    Fixture f;
    Build(f);
    const std::string ours = "LayoutText, Qt surface";
    const std::string qt = "QTextLayout, the same lines";
    Rounds r;
    r.set_min_sample_ms(20);
    r.AddTimed(ours, [&f] {
        const bool ok = LayoutText(f.view.get(), &f.view->text, OldText::Keep) == ViewStatus::Ok;
        Keep(&f.view->rowCount);
        return ok;
    });
    r.AddTimed(qt, [&f] {
        const Agreement a = MeasureLines(f.lines);
        Keep(&a);
        return true;
    });
    if (!r.Run(rounds)) return 1;
    const Agreement a = MeasureLines(f.lines);
    std::printf(
        "largest lesson 0x%04X, %u bytes, width %d: %u lines, %zu of text; QTextLayout kept %d "
        "whole, widths within %.1f px\n",
        f.lesson, f.lessonBytes, kWidth, f.view->lineCount, f.lines.size(), a.whole, a.widest);
    r.PrintTimes("time");
    std::printf("ratio within each round, median (min, max):\n");
    r.PrintRatio(ours, qt);
    return 0;
}
