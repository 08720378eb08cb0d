// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The whole list of every hit (the listing the search dialog and dayleaf-cli search show) for a
// common word, a less common one and a word in no lesson, beside one SearchNext that finds
// nothing (the walk through every lesson), on the shipped edition. Where the Qt program is
// built, also the search dialog's own time for the common word on the offscreen platform: from
// Alt+L (List All) to the last of its list painted. Interleaved rounds, ratios within each round.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_home.h"
#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"
#include "platform/headless/recording_window_host.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "resources/edition.h"
#include "rounds.h"
#include "state/reader_state.h"
#include "textview/search.h"
#include "textview/search_list.h"
#include "textview/text_window.h"

#ifdef DAYLEAF_BENCH_WINDOW
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <chrono>

#include "qt/window/main_window.h"
#include "shell/commands.h"
#endif

namespace {

constexpr char kMissing[] = "Zebra quux";  // in no lesson, in either letter case

std::span<const uint8_t> Bytes(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

void SetSearch(const char* text) {
    std::memset(gReader.settings.searchString, 0, sizeof gReader.settings.searchString);
    std::memcpy(gReader.settings.searchString, text, std::strlen(text));
    gReader.settings.flags &= ~FlagMatchCase;
}

// The miss's message box answered at once: the baseline is the walk, not a box on the screen.
class NoBoxes final : public MessageBoxService {
public:
    MbResult Show(MbOwner, std::u16string_view, std::u16string_view, MbIcon, MbButtons) override {
        return MbResult::Ok;
    }
};

#ifdef DAYLEAF_BENCH_WINDOW
using Clock = std::chrono::steady_clock;

// Notes the paints of one window's widgets.
class PaintWatch final : public QObject {
public:
    QWidget* window = nullptr;
    bool painted = false;

protected:
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() == QEvent::Paint && window) {
            auto* widget = qobject_cast<QWidget*>(target);
            if (widget && widget->window() == window) painted = true;
        }
        return false;
    }
};

// The search dialog opened on `word` with no listing kept, then timed from Alt+L to the moment
// its listing is complete and the event loop has painted all that changed.
bool ListInDialog(DayleafWindow* main, const char* word, double* ms, size_t* hits) {
    gReader.searchList = SearchList{};
    SetSearch(word);
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    bool ok = false;
    QTimer::singleShot(0, main, [&] {
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        QDialog* dialog = nullptr;
        while (Clock::now() < deadline) {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) break;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("hitList")) : nullptr;
        if (!list || !QTest::qWaitForWindowExposed(dialog)) {
            std::fprintf(stderr, "bench_search_list: the search dialog did not show\n");
            if (dialog) dialog->reject();
            return;
        }
        QApplication::processEvents();
        watch.window = dialog;
        const Clock::time_point start = Clock::now();
        QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
        Clock::time_point end = start;
        bool finished = false;
        while (Clock::now() < deadline) {
            watch.painted = false;
            QApplication::processEvents();
            const Clock::time_point now = Clock::now();
            if (watch.painted) end = now;
            const bool done = list->isVisible() && !gReader.searchList.order.empty() &&
                              SearchListDone(gReader.searchList);
            if (finished && !watch.painted) break;  // nothing left to paint
            if (done && !finished) {
                finished = true;
                end = std::max(end, now);
            }
        }
        ok = finished;
        *hits = gReader.searchList.hitCount;
        if (!ok) std::fprintf(stderr, "bench_search_list: the list did not finish in time\n");
        *ms = std::chrono::duration<double, std::milli>(end - start).count();
        dialog->reject();
    });
    main->HandleCommand(CmdSearch);
    qApp->removeEventFilter(&watch);
    return ok;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    ClearResources();
    InstallEditionResources();
#ifdef DAYLEAF_BENCH_WINDOW
    // The reader's own window, on a settings file of its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string temp = MakeBenchHome("2026-12-18");
    if (temp.empty()) return 1;
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    if (StartDayleaf(u"") != -1) return 1;
    DayleafWindow* main = TheDayleafWindow();
    if (!main) return 1;
    main->resize(1000, 700);
    QApplication::processEvents();
    WindowHost* host = main;
#else
    SetFixedLocalDate(GregorianDate{12, 18, 2026});
    auto recording = std::make_unique<RecordingWindowHost>();
    gReader.textWindow.barHeight = 26;
    SetCurrentDay(0, 1);
    BuildView(*recording);
    ResizeView(*recording, 240, 268);
    WindowHost* host = recording.get();
#endif

    struct Listed {
        size_t hits = 0, lessons = 0;
    };
    std::vector<std::string> names;
    std::vector<Listed> listed(3);
    Rounds r;
    const char* words[] = {"the", "LORD", kMissing};
    for (size_t i = 0; i < 3; ++i) {
        names.push_back(std::string("list \"") + words[i] + "\"");
        r.AddTimed(names.back(), [word = words[i], &seen = listed[i]] {
            SearchList list;
            MakeSearchList(&list, Bytes(word), false);
            seen = {list.hitCount, list.lessons.size()};
            Keep(list.lessons.data());
            return true;
        });
    }
    const std::string walk = "SearchNext, found nowhere";
    r.AddTimed(walk, [host] {
        SetSearch(kMissing);
        NoBoxes silent;
        MessageBoxService* shown = InstalledMessageBoxService();
        InstallMessageBoxService(&silent);
        const bool found = SearchNext(host);
        InstallMessageBoxService(shown);
        if (found) {
            std::fprintf(stderr, "bench_search_list: \"%s\" found?\n", kMissing);
            return false;
        }
        return true;
    });
#ifdef DAYLEAF_BENCH_WINDOW
    const std::string dialog = "search dialog, Alt+L to \"the\" painted";
    size_t dialogHits = 0;
    r.AddMeasured(dialog, [main, &dialogHits](double* ms) {
        return ListInDialog(main, "the", ms, &dialogHits);
    });
#endif
    if (!r.Run(rounds)) return 1;

    for (size_t i = 0; i < 3; ++i) {
        std::printf("%s: %zu hits in %zu lessons\n", names[i].c_str(), listed[i].hits,
                    listed[i].lessons);
    }
#ifdef DAYLEAF_BENCH_WINDOW
    std::printf("the search dialog listed %zu hits of \"the\"\n", dialogHits);
#endif
    r.PrintTimes("time");
    std::printf("ratio within each round, median (min, max):\n");
    for (const std::string& name : names) r.PrintRatio(name, walk);
#ifdef DAYLEAF_BENCH_WINDOW
    r.PrintRatio(dialog, names[0], 1.5);
    FinishDayleaf();
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
#else
    DestroyView(gReader.view);
#endif
    return 0;
}
