// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a change costs from its start to the repainted window, for a zoom step beside a plain font
// step of a QLabel showing the same lesson text at the same size, and a theme change and a Right
// (the next day) beside them, on the offscreen platform. Interleaved rounds; each timed change
// is followed by an untimed one that undoes it, so every round measures the same step.
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "rounds.h"
#include "settings/theme.h"
#include "state/reader_state.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"

namespace {

constexpr int kRounds = 60;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
};

void Press(QWidget* w, const Key& k) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
    QApplication::sendEvent(w, &release);
}

// What Preferences does when the theme is picked: the setting, then the window in its colours.
void SetTheme(DayleafWindow* w, Theme theme) {
    gReader.settings.theme = theme;
    w->ShowTheme();
}

// The lesson on show as plain text, a blank line between paragraphs.
QString ShownText() {
    QString text;
    const LessonText& lesson = gReader.view->text;
    ParagraphWalk walk(lesson.span());
    Paragraph p;
    while (walk.Next(&p)) {
        if (IsRuleStyle(p.style)) continue;
        if (!text.isEmpty()) text += QStringLiteral("\n\n");
        for (uint32_t i = 0; i < p.textLength; ++i) {
            text += QChar(DisplayCharacter(lesson.data()[p.textOffset + i]));
        }
    }
    return text;
}

// A change timed from its start to the window's paint handled: the reader draws into its picture
// while it takes the change, and repaint() puts the picture on the window at once. False when
// the change did not change `watched`, as a no-op would not.
bool Changed(QWidget* w, const std::function<void()>& change, const std::function<int()>& watched) {
    const int before = watched();
    change();
    w->repaint();
    return watched() != before;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string temp = MakeBenchHome("2025-03-10");
    if (temp.empty()) return 1;
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kRounds;

    QApplication app(argc, argv);
    InstallEditionResources();
    if (StartDayleaf(u"") != -1) return 1;
    DayleafWindow* w = TheDayleafWindow();
    if (!w || !gReader.view) return 1;
    w->resize(kWidth, kHeight);
    QApplication::processEvents();

    // The label steps between the same two heights as the zoom.
    Press(w, {Qt::Key_Equal, Qt::ControlModifier});
    const int zoomedHeight = gReader.settings.font.fontSize;
    Press(w, {Qt::Key_Minus, Qt::ControlModifier});
    const int height = gReader.settings.font.fontSize;
    if (height <= 0 || zoomedHeight <= height) {
        std::fprintf(stderr, "bench_qt_zoom: no zoom step (heights %d, %d)\n", height,
                     zoomedHeight);
        return 1;
    }
    QFont small = QApplication::font(), large = small;
    small.setPixelSize(height);
    large.setPixelSize(zoomedHeight);
    QLabel label(ShownText());
    label.setWordWrap(true);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setFont(small);
    label.resize(kWidth, kHeight);
    label.show();
    QApplication::processEvents();

    const auto fontSize = [] { return static_cast<int>(gReader.settings.font.fontSize); };
    const std::string zoom = "zoom step (Ctrl+=)", labelStep = "QLabel, the same font step";
    const std::string theme = "theme (light to dark)", right = "next day (Right)";
    Rounds r;
    const auto settle = [](QWidget* widget) {
        widget->repaint();
        QApplication::processEvents();
    };
    r.AddTimed(
        zoom,
        [&] {
            return Changed(
                w,
                [w] {
                    Press(w, {Qt::Key_Equal, Qt::ControlModifier});
                },
                fontSize);
        },
        [&] {
            Press(w, {Qt::Key_Minus, Qt::ControlModifier});
            settle(w);
        });
    r.AddTimed(
        labelStep,
        [&] {
            return Changed(
                &label, [&] { label.setFont(large); }, [&] { return label.font().pixelSize(); });
        },
        [&] {
            label.setFont(small);
            settle(&label);
        });
    r.AddTimed(
        theme,
        [&] {
            return Changed(
                w, [w] { SetTheme(w, Theme::Dark); },
                [] { return static_cast<int>(gPalette.paper.red); });
        },
        [&] {
            SetTheme(w, Theme::Light);
            settle(w);
        });
    r.AddTimed(
        right,
        [&] {
            return Changed(
                w,
                [w] {
                    Press(w, {Qt::Key_Right, Qt::NoModifier});
                },
                [] { return static_cast<int>(gReader.day.fixedDay); });
        },
        [&] {
            Press(w, {Qt::Key_Left, Qt::NoModifier});
            settle(w);
        });
    if (!r.Run(rounds)) return 1;

    std::printf("window and label %dx%d, font height %d to %d px, %lld characters of text\n",
                kWidth, kHeight, height, zoomedHeight, static_cast<long long>(label.text().size()));
    r.PrintTimes("change to repainted window");
    std::printf("ratio within each round, median (min, max):\n");
    r.PrintRatio(zoom, labelStep);
    FinishDayleaf();
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return 0;
}
