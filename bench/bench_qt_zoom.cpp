// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a change costs from its start to the repainted window, for a zoom step and a theme change
// beside a Right (the next day), on the offscreen platform. The cases take turns within each
// repetition, so that whatever the machine does meanwhile falls on all of them alike; each timed
// key is followed by an untimed one that undoes it, so every repetition measures the same step.
// Prints the minimum, median and maximum in ms.
#include <sys/stat.h>

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "settings/theme.h"
#include "state/reader_state.h"

namespace {

constexpr int kRepetitions = 60;
constexpr int kWidth = 1400;
constexpr int kHeight = 900;

struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
};

struct Case {
    const char* name;
    void (*timed)(DayleafWindow*);
    void (*undo)(DayleafWindow*);
    int32_t (*watched)();  // a value the timed change must change, so that it is not a no-op
    std::vector<double> ms;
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

// From the change to the window's paint handled: the reader draws into its picture while it
// takes the change, and repaint() puts the picture on the window at once.
double Timed(DayleafWindow* w, void (*change)(DayleafWindow*)) {
    const auto start = std::chrono::steady_clock::now();
    change(w);
    w->repaint();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string temp = pattern;
    mkdir((temp + "/run").c_str(), 0700);
    if (std::FILE* f = std::fopen((temp + "/registry.reg").c_str(), "w")) std::fclose(f);
    setenv("DAYLEAF_REGISTRY", (temp + "/registry.reg").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (temp + "/run").c_str(), 1);
    setenv("DAYLEAF_TODAY", "2025-03-10", 1);

    QApplication app(argc, argv);
    InstallEditionResources();
    if (StartDayleaf(u"") != -1) return 1;
    DayleafWindow* w = TheDayleafWindow();
    if (!w) return 1;
    w->resize(kWidth, kHeight);
    QApplication::processEvents();

    std::vector<Case> cases = {
        {"zoom step (Ctrl+=)",
         [](DayleafWindow* window) {
             Press(window, {Qt::Key_Equal, Qt::ControlModifier});
         },
         [](DayleafWindow* window) {
             Press(window, {Qt::Key_Minus, Qt::ControlModifier});
         },
         [] { return gReader.settings.font.fontSize; },
         {}},
        {"theme (light to dark)",
         [](DayleafWindow* window) { SetTheme(window, Theme::Dark); },
         [](DayleafWindow* window) { SetTheme(window, Theme::Light); },
         [] { return static_cast<int32_t>(gPalette.paper.red); },
         {}},
        {"next day (Right)",
         [](DayleafWindow* window) {
             Press(window, {Qt::Key_Right, Qt::NoModifier});
         },
         [](DayleafWindow* window) {
             Press(window, {Qt::Key_Left, Qt::NoModifier});
         },
         [] { return gReader.day.fixedDay; },
         {}},
    };
    for (int rep = 0; rep < kRepetitions; ++rep) {
        for (Case& c : cases) {
            const int32_t before = c.watched();
            c.ms.push_back(Timed(w, c.timed));
            if (c.watched() == before) {
                std::fprintf(stderr, "%s changed nothing\n", c.name);
                return 1;
            }
            c.undo(w);
            w->repaint();
            QApplication::processEvents();
        }
    }

    std::printf("change to repainted window, %dx%d, %d repetitions, ms (min / median / max):\n",
                kWidth, kHeight, kRepetitions);
    for (Case& c : cases) {
        std::sort(c.ms.begin(), c.ms.end());
        std::printf("  %-22s %8.3f %8.3f %8.3f\n", c.name, c.ms.front(), c.ms[c.ms.size() / 2],
                    c.ms.back());
    }
    FinishDayleaf();
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return 0;
}
