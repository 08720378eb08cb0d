// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What the day rule costs: today asked for with the day beginning at nightfall against at
// midnight, in process; "dayleaf-cli sun" and "dayleaf-cli date" with either rule stored; and
// the reader's start to its first paint with either rule. The two sides of each pair run
// interleaved, one after the other in every repetition, and each is given as min/median/max.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "state/reader_state.h"

// Times three things under both rules and prints a pair of rows for each. The program plays two
// parts: main as the parent, and RunProbe when the parent starts the same binary with --probe. The
// parent writes one hive per rule into a temporary directory, and ChildEnv points each child at
// one of them. Interleave collects samples from TodayCall or Spawn into two vectors, which Report
// sums up. gSelf and gTemp must be set before any child is started.
extern char** environ;

namespace {

std::string gSelf;
std::string gTemp;

using Clock = std::chrono::steady_clock;

struct Figures {
    double min = 0, median = 0, max = 0;
};

// Takes a copy, so sorting leaves the caller's samples in run order. An empty list gives zeros.
// With an even count the median is the upper of the middle two: for 20 samples it is index 10, the
// eleventh smallest.
Figures Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return {};
    return Figures{v.front(), v[v.size() / 2], v.back()};
}

void Report(const char* what, const char* unit, const std::vector<double>& off,
            const std::vector<double>& on) {
    const Figures a = Summarise(off), b = Summarise(on);
    std::printf("%-34s midnight  min %9.3f  median %9.3f  max %9.3f %s\n", what, a.min, a.median,
                a.max, unit);
    // The change is relative to midnight: medians of 2.0 and 2.5 print +25.0%. A midnight median
    // of zero prints +0.0% rather than dividing by it.
    std::printf("%-34s nightfall min %9.3f  median %9.3f  max %9.3f %s  (median %+.1f%%)\n", "",
                b.min, b.median, b.max, unit,
                a.median > 0 ? (b.median - a.median) / a.median * 100 : 0.0);
}

// Runs the two measurements in turn, `reps` times each.
void Interleave(int reps, const std::function<double()>& off, const std::function<double()>& on,
                std::vector<double>* offTimes, std::vector<double>* onTimes) {
    // Index i of both vectors comes from the same round, so a slow spell of the machine tends to
    // fall on both sides.
    for (int i = 0; i < reps; ++i) {
        offTimes->push_back(off());
        onTimes->push_back(on());
    }
}

void WriteHive(const std::string& path, const char* rule) {
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fprintf(f,
                     "Windows Registry Editor Version 5.00\n\n"
                     "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"DayBegins\"=\"%s\"\n",
                     rule);
        std::fclose(f);
    }
}

// The environment of a child: the hive of `rule`, Jerusalem's zone, a clock after nightfall.
std::vector<std::string> ChildEnv(const char* rule) {
    std::vector<std::string> env = {"DAYLEAF_REGISTRY=" + gTemp + "/" + rule + ".reg",
                                    "XDG_RUNTIME_DIR=" + gTemp + "/run", "TZ=Asia/Jerusalem",
                                    "DAYLEAF_TODAY=2026-06-21T21:00", "QT_QPA_PLATFORM=offscreen"};
    // Inherited values of the names set above are dropped, as are all other DAYLEAF_ variables, so
    // the caller's own settings can't reach the child or appear twice.
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DAYLEAF_", 0) == 0 || v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
            v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("TZ=", 0) == 0) {
            continue;
        }
        env.push_back(v);
    }
    return env;
}

// Milliseconds from spawning to the child's exit (or to its byte on the pipe when `probeFd`).
double Spawn(std::vector<std::string> args, std::vector<std::string> env, bool probe) {
    int fds[2] = {-1, -1};
    if (probe) {
        if (pipe(fds) != 0) return -1;
        // Added before envp is built, since growing the vector afterwards could move the strings
        // that envp points into.
        env.push_back("DAYLEAF_PROBE_FD=" + std::to_string(fds[1]));
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; the child's error messages still show.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    auto end = Clock::now();
    if (probe) {
        // The parent must give up its write end. Otherwise a child that died without writing would
        // leave the read below waiting forever instead of seeing end of file.
        close(fds[1]);
        char byte = 0;
        const bool painted = read(fds[0], &byte, 1) == 1;
        end = Clock::now();
        close(fds[0]);
        if (!painted) end = start;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Without a probe the time covers the child's whole life, exit included; with one, it ended at
    // the byte and the shutdown is not counted.
    if (!probe) end = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(end - start).count();
}

int RunProbe() {
    int argc = 1;
    // QApplication keeps references to argc and argv, so both are declared before it and outlive
    // it. The --probe argument is not passed on.
    char* argv[] = {gSelf.data(), nullptr};
    QApplication app(argc, argv);
    InstallEditionResources();
    // The first paint is told at the loop's first turn after the start painted the page.
    QTimer::singleShot(0, [] {
        if (const char* fd = std::getenv("DAYLEAF_PROBE_FD")) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = write(std::atoi(fd), &byte, 1);
        }
        QCoreApplication::exit(0);
    });
    // -1 means carry on into the event loop; any other result ends the probe with 1, which Spawn
    // reports as a failure.
    if (StartDayleaf(u"") != -1) return 1;
    const int code = QApplication::exec();
    FinishDayleaf();
    return code;
}

// Microseconds per call of today's date, over a batch of calls.
double TodayCall(DayBegins rule) {
    gReader.settings.dayBegins = rule;
    constexpr int kCalls = 2000;
    int32_t sink = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink += ReadDeviceDate().day;
    const auto end = Clock::now();
    // Using the sum keeps the compiler from dropping the calls whose time is being taken.
    if (sink == 0) std::printf(" ");
    return std::chrono::duration<double, std::micro>(end - start).count() / kCalls;
}

}  // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    // Checked before anything is created, so a probe child makes no directory or hives of its own.
    if (argc >= 2 && std::strcmp(argv[1], "--probe") == 0) return RunProbe();
    // Without an argument there are 20 repetitions; a smaller number than 3, or text that is no
    // number, gives 3.
    const int reps = argc >= 2 ? std::max(3, std::atoi(argv[1])) : 20;
    char pattern[] = "/tmp/dayleaf-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    gTemp = pattern;
    mkdir((gTemp + "/run").c_str(), 0700);
    WriteHive(gTemp + "/midnight.reg", "midnight");
    WriteHive(gTemp + "/nightfall.reg", "nightfall");

    std::printf(
        "%d repetitions, each side in turn; Asia/Jerusalem, the clock at 21:00 on "
        "2026-06-21 (after nightfall)\n\n",
        reps);
    // The same zone and time as ChildEnv gives the children, here set for this process: 21 *
    // 3,600,000 = 75,600,000 ms after midnight.
    setenv("TZ", "Asia/Jerusalem", 1);
    tzset();
    SetLocalClockStart(LocalTime{{6, 21, 2026}, 21 * 3'600'000LL});
    std::vector<double> off, on;
    // With the default 20 repetitions this takes 100 samples a side, each the mean of 2000 calls.
    Interleave(
        reps * 5, [] { return TodayCall(DayBegins::Midnight); },
        [] { return TodayCall(DayBegins::Nightfall); }, &off, &on);
    Report("today's date, in process", "us", off, on);
    SetLocalClockStart(std::nullopt);

    for (const char* command : {"sun", "date"}) {
        // Interleave appends, so the samples of the previous measurement must go first.
        off.clear();
        on.clear();
        const auto run = [command](const char* rule) {
            return Spawn({DAYLEAF_CLI, command}, ChildEnv(rule), false);
        };
        Interleave(
            reps, [&] { return run("midnight"); }, [&] { return run("nightfall"); }, &off, &on);
        // Spawn returns exactly -1 on failure, so comparing doubles for equality works here. One
        // failed run stops the benchmark before it could distort the figures.
        if (std::count(off.begin(), off.end(), -1.0) + std::count(on.begin(), on.end(), -1.0)) {
            std::printf("dayleaf-cli %s failed\n", command);
            return 1;
        }
        Report((std::string("dayleaf-cli ") + command).c_str(), "ms", off, on);
    }

    off.clear();
    on.clear();
    const auto start = [](const char* rule) {
        return Spawn({gSelf, "--probe"}, ChildEnv(rule), true);
    };
    Interleave(
        reps, [&] { return start("midnight"); }, [&] { return start("nightfall"); }, &off, &on);
    if (std::count(off.begin(), off.end(), -1.0) + std::count(on.begin(), on.end(), -1.0)) {
        std::printf("the reader did not start\n");
        return 1;
    }
    Report("reader start to first paint", "ms", off, on);

    // rmdir removes only empty directories, so the contents go before the directory itself.
    for (const char* name : {"midnight.reg", "nightfall.reg"})
        std::remove((gTemp + "/" + name).c_str());
    rmdir((gTemp + "/run").c_str());
    rmdir(gTemp.c_str());
    return 0;
}
