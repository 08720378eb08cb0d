// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a user waits for after a key, each beside the least Qt does for the same thing, timed in
// turn round after round (the order alternating) so that a figure and its baseline share the same
// stretch of a busy machine:
//   Preferences (Ctrl+,) to its first paint, beside a QDialog of the same rows and size opened
//     by a key;
//   the Go menu (Alt+G) to its first paint, beside a QMenu of the same items in a QMenuBar;
//   a theme change (Light to Dark, and Sepia to Dark: between two palettes of the reader's own)
//     to the repainted window, beside QApplication::setPalette of the same palettes on the same
//     window, and beside that palette change with the page drawn again (which setPalette alone
//     never does);
//   List All (Alt+L) to the first rows painted, and to the whole list shown, beside the core
//     listing of the same text; and the heap a whole listing keeps.
// A paint is counted as done when the event loop next turns after its first paint event, so the
// rest of that frame is in the figure. Prints min/median/max of each and of the per-round ratio.
#include <malloc.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_home.h"
#include "qt/platform/qt_text.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "settings/theme.h"
#include "shell/commands.h"
#include "state/reader_state.h"
#include "textview/search_list.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 31;
constexpr int kTimeoutMs = 30000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread Of(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// Runs the loop until done() or the time limit; false at the limit.
bool Await(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > kTimeoutMs) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Watches for the first paint of a widget that `wanted` accepts; once the loop turns after it,
// notes the time and calls then() (which closes what was opened).
class FirstPaint final : public QObject {
public:
    FirstPaint(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> then)
        : wanted_(std::move(wanted)), then_(std::move(then)) {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }

    bool done = false;
    Clock::time_point at;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint || seen_ || !object->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(object);
        if (!wanted_(widget)) return false;
        seen_ = true;
        QTimer::singleShot(0, this, [this, widget] {
            at = Clock::now();
            done = true;
            then_(widget);
        });
        return false;
    }

private:
    std::function<bool(QWidget*)> wanted_;
    std::function<void(QWidget*)> then_;
    bool seen_ = false;
};

QDialog* DialogOf(QWidget* w) { return qobject_cast<QDialog*>(w->window()); }

// The size Preferences last showed at: the plain dialog is given it, so both paint as much.
QSize gPreferencesSize;

// The Preferences dialog's rows, made the plain way: five groups of forms in a scroll area.
void BuildLikePreferences(QDialog& dialog) {
    auto* outer = new QVBoxLayout(&dialog);
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    const auto group = [&](const char* title) {
        auto* box = new QGroupBox(QString::fromLatin1(title), contents);
        layout->addWidget(box);
        return std::make_pair(box, new QFormLayout(box));
    };
    const auto combo = [](QWidget* parent, int items) {
        auto* c = new QComboBox(parent);
        for (int i = 0; i < items; ++i) c->addItem(QStringLiteral("Choice %1").arg(i));
        return c;
    };
    auto [look, lookForm] = group("Appearance");
    lookForm->addRow(QStringLiteral("&Theme:"), combo(look, 5));
    auto* column = new QSpinBox(look);
    column->setSuffix(QStringLiteral(" em"));
    lookForm->addRow(QStringLiteral("&Reading column:"), column);
    auto [day, dayForm] = group("Day");
    dayForm->addRow(QStringLiteral("Day &begins:"), combo(day, 3));
    dayForm->addRow(QStringLiteral("&Latitude:"), new QLineEdit(day));
    dayForm->addRow(QStringLiteral("L&ongitude:"), new QLineEdit(day));
    dayForm->addRow(new QLabel(QStringLiteral("A place"), day));
    dayForm->addRow(new QLabel(QStringLiteral("A note on the place"), day));
    auto [study, studyForm] = group("Study progress");
    studyForm->addRow(new QCheckBox(QStringLiteral("Count a lesson as read"), study));
    studyForm->addRow(new QCheckBox(QStringLiteral("Show how many days behind"), study));
    auto* row = new QHBoxLayout;
    row->addWidget(new QCheckBox(QStringLiteral("Remind me at"), study));
    row->addWidget(new QTimeEdit(study));
    studyForm->addRow(row);
    auto [reading, readingForm] = group("Reading");
    readingForm->addRow(QStringLiteral("Te&xt:"), combo(reading, 2));
    auto [speech, speechForm] = group("Reading aloud");
    speechForm->addRow(QStringLiteral("&Voice:"), combo(speech, 2));
    speechForm->addRow(QStringLiteral("R&ate:"), new QSlider(Qt::Horizontal, speech));
    speechForm->addRow(QStringLiteral("Vol&ume:"), new QSpinBox(speech));
    layout->addStretch();
    auto* scroll = new QScrollArea(&dialog);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(contents);
    outer->addWidget(scroll, 1);
    outer->addWidget(
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog));
}

// A window that opens the plain dialog on Ctrl+, as the reader opens Preferences.
class PlainHost final : public QMainWindow {
public:
    PlainHost() {
        menu_ = menuBar()->addMenu(QStringLiteral("&Go"));
        for (const MenuItem& item : GoMenuItems()) {
            if (item.id == 0) {
                menu_->addSeparator();
                continue;
            }
            QString text = ToQString(item.text);
            if (!item.shortcut.empty()) text += QLatin1Char('\t') + ToQString(item.shortcut);
            QAction* action = menu_->addAction(text);
            action->setCheckable(item.id == CmdBookmark || item.id == CmdMarkRead ||
                                 item.id == CmdReadAloud);
        }
        setCentralWidget(new QWidget(this));
    }
    QMenu* menu_;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Comma && event->modifiers() == Qt::ControlModifier) {
            QDialog dialog(this);
            dialog.setObjectName(QStringLiteral("PlainDialog"));
            BuildLikePreferences(dialog);
            if (gPreferencesSize.isValid()) dialog.resize(gPreferencesSize);
            dialog.exec();
            return;
        }
        QMainWindow::keyPressEvent(event);
    }
};

// The window that keys and their shortcuts go to, as after a click on it.
bool Activate(QWidget* window) {
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window);
}

// Key to the first paint of a dialog that `named` names; the dialog is then closed.
double DialogRound(QWidget* window, const char* named) {
    FirstPaint paint(
        [named](QWidget* w) {
            QDialog* d = DialogOf(w);
            return d && d->objectName() == QLatin1String(named);
        },
        [](QWidget* w) {
            QDialog* dialog = DialogOf(w);
            if (dialog->objectName() == QLatin1String("PreferencesDialog")) {
                gPreferencesSize = dialog->size();
            }
            dialog->reject();
        });
    if (!Activate(window)) return -1;
    const Clock::time_point start = Clock::now();
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    if (!Await([&] { return paint.done; })) return -1;
    return Ms(paint.at - start);
}

// Alt+G to the first paint of the window's menu called "&Go" or "Go"; the menu is then closed.
double MenuRound(QWidget* window) {
    FirstPaint paint(
        [](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            return menu && menu->title().remove(QLatin1Char('&')) == QLatin1String("Go");
        },
        [](QWidget* w) { static_cast<QMenu*>(w)->hide(); });
    if (!Activate(window)) return -1;
    const Clock::time_point start = Clock::now();
    QTest::keyClick(window, Qt::Key_G, Qt::AltModifier);
    if (!Await([&] { return paint.done; })) return -1;
    const double ms = Ms(paint.at - start);
    // The bar keeps the keyboard after Alt+G: Escape gives it back.
    QTest::keyClick(window, Qt::Key_Escape);
    Await([] { return QApplication::activePopupWidget() == nullptr; });
    QApplication::processEvents();
    return ms;
}

double Timed(const std::function<void()>& change, QWidget* window) {
    const Clock::time_point start = Clock::now();
    change();
    window->repaint();
    return Ms(Clock::now() - start);
}

void SetTheme(DayleafWindow* w, Theme theme) {
    gReader.settings.theme = theme;
    w->ShowTheme();
}

struct ListTimes {
    double firstRows = -1;
    double whole = -1;
};

// Alt+F3, the text, then Alt+L: to the first rows painted and to the whole listing painted.
ListTimes ListRound(DayleafWindow* w, const char* text) {
    ListTimes t;
    gReader.searchList = SearchList{};
    Clock::time_point start;
    bool started = false, first = false, whole = false;
    QDialog* dialog = nullptr;
    QListView* list = nullptr;
    QLabel* status = nullptr;
    struct Watch final : QObject {
        std::function<void(QObject*)> painted;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted(o);
            return false;
        }
    } watch;
    watch.painted = [&](QObject* o) {
        if (!started) return;
        if (!first && list && o == list->viewport() && list->model()->rowCount() > 0) {
            first = true;
            QTimer::singleShot(0, [&] { t.firstRows = Ms(Clock::now() - start); });
        }
        if (!whole && status && o == status && SearchListDone(gReader.searchList)) {
            whole = true;
            QTimer::singleShot(0, [&] {
                t.whole = Ms(Clock::now() - start);
                dialog->reject();
            });
        }
    };
    qApp->installEventFilter(&watch);
    QTimer::singleShot(0, [&] {
        Await([&] {
            dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        });
        if (!QTest::qWaitForWindowExposed(dialog)) return;
        list = dialog->findChild<QListView*>(QStringLiteral("hitList"));
        status = dialog->findChild<QLabel*>(QStringLiteral("listStatus"));
        dialog->findChild<QLineEdit*>(QStringLiteral("searchText"))
            ->setText(QString::fromLatin1(text));
        if (!Activate(dialog)) return;
        start = Clock::now();
        started = true;
        QTest::keyClick(dialog, Qt::Key_L, Qt::AltModifier);
    });
    if (Activate(w)) QTest::keyClick(w, Qt::Key_F3, Qt::AltModifier);
    qApp->removeEventFilter(&watch);
    return t;
}

double CoreListing(const char* text) {
    const Clock::time_point start = Clock::now();
    SearchList list;
    MakeSearchList(&list, {reinterpret_cast<const uint8_t*>(text), std::strlen(text)}, false);
    const double ms = Ms(Clock::now() - start);
    if (list.hitCount == 0) std::fprintf(stderr, "no hits for %s?\n", text);
    return ms;
}

// The heap a whole listing keeps, in bytes, and its hits.
std::pair<size_t, size_t> ListingHeap(const char* text) {
    const size_t before = mallinfo2().uordblks;
    SearchList list;
    MakeSearchList(&list, {reinterpret_cast<const uint8_t*>(text), std::strlen(text)}, false);
    return {mallinfo2().uordblks - before, list.hitCount};
}

void Print(const char* what, const std::vector<double>& v, const char* unit) {
    const Spread s = Of(v);
    std::printf("  %-46s %9.2f %9.2f %9.2f %s\n", what, s.min, s.median, s.max, unit);
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) r.push_back(a[i] / b[i]);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int rounds = kRounds;
    if (argc > 1) rounds = std::max(1, std::atoi(argv[1]));
    const std::string temp = MakeBenchHome("2025-03-10");
    if (temp.empty()) return 1;

    QApplication app(argc, argv);
    InstallEditionResources();
    if (StartDayleaf(u"") != -1) return 1;
    DayleafWindow* w = TheDayleafWindow();
    if (!w) return 1;
    w->resize(1000, 760);
    w->show();
    if (!QTest::qWaitForWindowExposed(w)) return 1;
    PlainHost plain;
    plain.resize(1000, 760);
    plain.show();
    if (!QTest::qWaitForWindowExposed(&plain)) return 1;

    // The palettes the reader's two themes set, for the baseline to set alone.
    SetTheme(w, Theme::Dark);
    const QPalette dark = QApplication::palette();
    SetTheme(w, Theme::Light);
    const QPalette light = QApplication::palette();
    SetTheme(w, Theme::Sepia);
    const QPalette sepia = QApplication::palette();
    SetTheme(w, Theme::Light);

    std::vector<double> prefs, plainDialog, menu, plainMenu, theme, palette, ownTheme, ownPalette;
    std::vector<double> listFirst, listWhole, core, paletteAndPage;
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    const auto one = [&](int round, bool ours) {
        if (trace) std::fprintf(stderr, "round %d %s\n", round, ours ? "ours" : "plain");
        if (ours) {
            prefs.push_back(DialogRound(w, "PreferencesDialog"));
            if (trace) std::fprintf(stderr, "  prefs %g\n", prefs.back());
            menu.push_back(MenuRound(w));
            if (trace) std::fprintf(stderr, "  menu %g\n", menu.back());
            theme.push_back(Timed([w] { SetTheme(w, Theme::Dark); }, w));
            SetTheme(w, Theme::Sepia);
            ownTheme.push_back(Timed([w] { SetTheme(w, Theme::Dark); }, w));
            SetTheme(w, Theme::Light);
            const ListTimes t = ListRound(w, "the");
            listFirst.push_back(t.firstRows);
            listWhole.push_back(t.whole);
        } else {
            plainDialog.push_back(DialogRound(&plain, "PlainDialog"));
            if (trace) std::fprintf(stderr, "  dialog %g\n", plainDialog.back());
            plainMenu.push_back(MenuRound(&plain));
            if (trace) std::fprintf(stderr, "  menu %g\n", plainMenu.back());
            palette.push_back(Timed([&] { QApplication::setPalette(dark); }, w));
            QApplication::setPalette(sepia);
            ownPalette.push_back(Timed([&] { QApplication::setPalette(dark); }, w));
            QApplication::setPalette(light);
            // The same palette change with the reader's page drawn again, in the colours it has:
            // the work a theme change adds to setPalette, without the theme's own steps.
            paletteAndPage.push_back(Timed(
                [&] {
                    QApplication::setPalette(dark);
                    w->Invalidate(Background::Erase);
                },
                w));
            QApplication::setPalette(light);
            core.push_back(CoreListing("the"));
        }
        (void)round;
    };
    for (int i = 0; i < 2; ++i) {  // warm-up: plugins, fonts and lessons loaded once
        one(0, true);
        one(0, false);
    }
    for (auto* v : {&prefs, &plainDialog, &menu, &plainMenu, &theme, &palette, &ownTheme,
                    &ownPalette, &listFirst, &listWhole, &core, &paletteAndPage}) {
        v->clear();
    }
    for (int round = 0; round < rounds; ++round) {
        one(round, round % 2 == 0);
        one(round, round % 2 != 0);
    }
    for (const auto* v : {&prefs, &plainDialog, &menu, &plainMenu, &listFirst, &listWhole}) {
        if (std::find(v->begin(), v->end(), -1.0) != v->end()) {
            std::fprintf(stderr, "bench_qt_dialogs: a round timed out\n");
            return 1;
        }
    }

    std::printf("key to first paint, %d interleaved rounds, platform %s, ms (min / median / max)\n",
                rounds, qPrintable(QGuiApplication::platformName()));
    std::printf("  %-46s %9s %9s %9s\n", "", "min", "median", "max");
    Print("Preferences (Ctrl+,)", prefs, "ms");
    Print("QDialog of the same rows", plainDialog, "ms");
    Print("ratio per round", Ratios(prefs, plainDialog), "x");
    Print("Go menu (Alt+G)", menu, "ms");
    Print("QMenu of the same items", plainMenu, "ms");
    Print("ratio per round", Ratios(menu, plainMenu), "x");
    Print("theme Light to Dark, to the repainted window", theme, "ms");
    Print("QApplication::setPalette alone, repainted", palette, "ms");
    Print("ratio per round", Ratios(theme, palette), "x");
    Print("setPalette of the same, the page redrawn", paletteAndPage, "ms");
    Print("theme / that, per round", Ratios(theme, paletteAndPage), "x");
    Print("theme Sepia to Dark, to the repainted window", ownTheme, "ms");
    Print("QApplication::setPalette alone, repainted", ownPalette, "ms");
    Print("ratio per round", Ratios(ownTheme, ownPalette), "x");
    Print("List All \"the\" (Alt+L) to its first rows", listFirst, "ms");
    Print("List All \"the\" to the whole list shown", listWhole, "ms");
    Print("core listing of \"the\" (MakeSearchList)", core, "ms");
    Print("whole list / core listing, per round", Ratios(listWhole, core), "x");
    for (const char* text : {"the", "e"}) {
        const auto [bytes, hits] = ListingHeap(text);
        std::printf(
            "  heap kept by the listing of \"%s\": %.1f MB for %zu hits, %.1f bytes a hit\n", text,
            bytes / 1e6, hits, hits ? static_cast<double>(bytes) / hits : 0.0);
    }
    FinishDayleaf();
    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return 0;
}
