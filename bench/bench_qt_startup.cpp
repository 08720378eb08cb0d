// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Time from process start to the first painted main window, and peak memory, of the reader
// beside a minimal Qt program that opens one empty window of the same size. Each iteration
// starts this program again as a child in one of the two roles; the child reports its first
// paint through a pipe.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QFontInfo>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "resources/edition.h"
#include "shell/main_window.h"
#include "shell/window_placement.h"

// The program plays both parent and child. Without a probe argument, main runs the benchmarks, and
// each iteration has RunChild spawn the same executable with a role and the number of a pipe's
// write end in its environment. The child's event filter writes one byte after the first paint,
// which stops the parent's clock; the parent then collects the exit status and peak memory.
// Measure adds the samples to global totals, from which main prints averages and ratios. The
// executable's path and the temporary directory must be set before the benchmarks run.
extern char** environ;

namespace {

// Taken from argv[0] and handed to posix_spawn, which does not search PATH, so the program must be
// started by a path and not by a bare name.
std::string gSelf;
std::string gTemp;

// Without the variable it does nothing, so a probe can also be started by hand. A failed write
// needs no handling here: the parent sees the pipe close without a byte and counts the run as
// failed.
void TellPainted() {
    const char* fd = std::getenv("DAYLEAF_PROBE_FD");
    if (!fd) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(std::atoi(fd), &byte, 1);
}

// Reports once the watched window's first paint event has been handled, then ends the loop.
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // A filter sees the event before the widget does, so the report waits for the event
            // loop, when painting is done. The delay also matters when the paint comes before
            // exec(): an exit() called then would have no effect, and the loop would never end.
            QTimer::singleShot(0, [] {
                TellPainted();
                QCoreApplication::exit(0);
            });
        }
        // False lets the event go on to its receiver; true would swallow the paint.
        return false;
    }

private:
    bool seen_ = false;
};

// One line of text painted in the default font: what any window that shows text pays for the
// font database.
class TextWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.drawText(10, 20, QStringLiteral("10 Adar, 5785"));
    }
};

// Any role other than "minimal" and "text" runs the reader. The result becomes the child's exit
// code, and RunChild accepts only 0.
int RunProbe(const std::string& role, int argc, char** argv) {
    QApplication app(argc, argv);
    FirstPaint watch;
    if (role == "minimal" || role == "text") {
        std::unique_ptr<QWidget> owned(role == "text" ? new TextWindow : new QWidget);
        QWidget& window = *owned;
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        const PlaceRect page = ComfortablePage({area.x(), area.y(), area.width(), area.height()},
                                               QFontInfo(window.font()).pixelSize(), 0);
        window.resize(page.width, page.height);
        // Installed before show(), so the first paint cannot slip past.
        window.installEventFilter(&watch);
        window.show();
        return QApplication::exec();
    }
    InstallEditionResources();
    // The reader paints its first page inside StartDayleaf (or, where the platform defers it,
    // at the loop's first turn).
    QApplication::instance()->installEventFilter(&watch);
    if (StartDayleaf(u"") != -1) return 1;
    const int code = QApplication::exec();
    FinishDayleaf();
    return code;
}

// ok stays false until the child has been waited for, so each early return from RunChild counts as
// a failure.
struct Sample {
    double seconds = 0;
    long maxRssKb = 0;
    bool ok = false;
};

Sample RunChild(const char* role) {
    Sample s;
    int fds[2];
    if (pipe(fds) != 0) return s;
    const std::string probe = std::string("--probe=") + role;
    // Descriptors from pipe() stay open across exec, so the child can use the write end under the
    // same number.
    const std::string fdEnv = "DAYLEAF_PROBE_FD=" + std::to_string(fds[1]);
    const std::string registry = "DAYLEAF_REGISTRY=" + gTemp + "/registry.reg";
    const std::string runtime = "XDG_RUNTIME_DIR=" + gTemp + "/run";
    std::vector<std::string> env = {fdEnv, registry, runtime, "DAYLEAF_TODAY=2025-03-10",
                                    "QT_QPA_PLATFORM=offscreen"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        // Inherited settings with these names are dropped, so the values listed above are the only
        // ones the child finds. rfind with position 0 is a prefix test.
        if (v.rfind("DAYLEAF_", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            v.rfind("QT_QPA_PLATFORM=", 0) == 0) {
            continue;
        }
        env.push_back(v);
    }
    std::vector<char*> envp;
    // The pointers refer to the strings inside env, so this runs only once env is complete; a
    // later push_back could move them.
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    char* args[] = {gSelf.data(), const_cast<char*>(probe.c_str()), nullptr};

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, gSelf.c_str(), nullptr, nullptr, args, envp.data()) != 0) {
        close(fds[0]);
        close(fds[1]);
        return s;
    }
    // The parent's copy of the write end must go before the read. Otherwise a child that dies
    // unpainted would leave the read waiting forever instead of returning 0.
    close(fds[1]);
    char byte = 0;
    const bool painted = read(fds[0], &byte, 1) == 1;
    // Taken before the wait, so the child's shutdown is not counted.
    const auto painted_at = std::chrono::steady_clock::now();
    close(fds[0]);
    int status = 0;
    struct rusage usage {};
    // Reaps this child and returns its own usage, so one run's peak memory does not carry over
    // into the next.
    wait4(pid, &status, 0, &usage);
    s.seconds = std::chrono::duration<double>(painted_at - start).count();
    s.maxRssKb = usage.ru_maxrss;
    s.ok = painted && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return s;
}

// Kept outside the benchmark state because main needs the sums after all runs. Time is averaged
// over runs, while memory keeps the highest peak.
struct Totals {
    double seconds = 0;
    long runs = 0;
    long maxRssKb = 0;
};
Totals gDayleaf, gMinimal, gText;

void Measure(benchmark::State& state, const char* role, Totals& totals) {
    for (auto _ : state) {
        const Sample s = RunChild(role);
        if (!s.ok) {
            state.SkipWithError("the child did not paint its window");
            return;
        }
        // Hands the library the time measured in RunChild, which leaves out teardown; this is why
        // the registrations below use UseManualTime.
        state.SetIterationTime(s.seconds);
        totals.seconds += s.seconds;
        ++totals.runs;
        totals.maxRssKb = std::max(totals.maxRssKb, s.maxRssKb);
    }
    state.counters["peak_MB"] = static_cast<double>(totals.maxRssKb) / 1024.0;
}

void BM_StartToFirstPaint_Dayleaf(benchmark::State& state) { Measure(state, "dayleaf", gDayleaf); }
void BM_StartToFirstPaint_MinimalQt(benchmark::State& state) {
    Measure(state, "minimal", gMinimal);
}

void BM_StartToFirstPaint_MinimalQtWithText(benchmark::State& state) {
    Measure(state, "text", gText);
}

BENCHMARK(BM_StartToFirstPaint_MinimalQt)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstPaint_MinimalQtWithText)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToFirstPaint_Dayleaf)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    if (argc >= 2 && std::strncmp(argv[1], "--probe=", 8) == 0) {
        // Skips the eight characters of the prefix, so "--probe=text" gives "text". The child
        // returns here, so only the parent creates and removes the temporary directory.
        return RunProbe(argv[1] + 8, argc, argv);
    }
    char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gTemp = pattern;
    // Owner-only access, as is required of an XDG runtime directory.
    mkdir((gTemp + "/run").c_str(), 0700);
    // One empty hive for all runs: after the first, every start finds its values in place, as a
    // user's starts do.
    if (std::FILE* f = std::fopen((gTemp + "/registry.reg").c_str(), "w")) std::fclose(f);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark filter may leave either one out; the check avoids dividing by zero runs.
    if (gDayleaf.runs > 0 && gMinimal.runs > 0) {
        const double ours = gDayleaf.seconds / gDayleaf.runs;
        const double base = gMinimal.seconds / gMinimal.runs;
        std::printf("first paint: dayleaf %.1f ms, minimal Qt window %.1f ms, ratio %.2fx\n",
                    ours * 1e3, base * 1e3, ours / base);
        if (gText.runs > 0) {
            const double text = gText.seconds / gText.runs;
            std::printf(
                "first paint: Qt window with one line of text %.1f ms; dayleaf is %.2fx "
                "that\n",
                text * 1e3, ours / text);
        }
        std::printf("peak memory: dayleaf %.1f MB, minimal Qt window %.1f MB, %.1f MB more\n",
                    gDayleaf.maxRssKb / 1024.0, gMinimal.maxRssKb / 1024.0,
                    (gDayleaf.maxRssKb - gMinimal.maxRssKb) / 1024.0);
    }
    benchmark::Shutdown();
    // Contents go first, since rmdir removes only empty directories.
    std::remove((gTemp + "/registry.reg").c_str());
    rmdir((gTemp + "/run").c_str());
    rmdir(gTemp.c_str());
    return 0;
}
