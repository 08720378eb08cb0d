// What a key costs from its press to the repainted window, for a zoom step beside a Right (the
// next day), on the offscreen platform. The cases take turns within each repetition, so that
// whatever the machine does meanwhile falls on all of them alike; each timed key is followed by
// an untimed one that undoes it, so every repetition measures the same step. Prints the minimum,
// median and maximum in ms.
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

#include "resources/edition.h"
#include "shell/main_window.h"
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
    Key timed;
    Key undo;
    int32_t (*watched)();  // a value the timed key must change, so that it is not a no-op
    std::vector<double> ms;
};

void Press(QWidget* w, const Key& k) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
    QApplication::sendEvent(w, &release);
}

// From the key to the window's paint handled: the reader draws into its picture while it takes
// the key, and repaint() puts the picture on the window at once.
double TimedPress(QWidget* w, const Key& k) {
    const auto start = std::chrono::steady_clock::now();
    Press(w, k);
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
    DayleafWindow* w = gReader.mainWindow.window;
    if (!w) return 1;
    w->resize(kWidth, kHeight);
    QApplication::processEvents();

    std::vector<Case> cases = {
        {"zoom step (Ctrl+=)",
         {Qt::Key_Equal, Qt::ControlModifier},
         {Qt::Key_Minus, Qt::ControlModifier},
         [] { return gReader.settings.font.fontSize; },
         {}},
        {"next day (Right)",
         {Qt::Key_Right, Qt::NoModifier},
         {Qt::Key_Left, Qt::NoModifier},
         [] { return gReader.day.fixedDay; },
         {}},
        // ---- THEME CASE: the theme change goes here, as one more case of the same form. ----
    };
    for (int rep = 0; rep < kRepetitions; ++rep) {
        for (Case& c : cases) {
            const int32_t before = c.watched();
            c.ms.push_back(TimedPress(w, c.timed));
            if (c.watched() == before) {
                std::fprintf(stderr, "%s changed nothing\n", c.name);
                return 1;
            }
            Press(w, c.undo);
            w->repaint();
            QApplication::processEvents();
        }
    }

    std::printf("key to repainted window, %dx%d, %d repetitions, ms (min / median / max):\n",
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
