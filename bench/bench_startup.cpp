// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Start-up as a user sees it: the time from fork to the first pixels of a program's window on the
// X server, for the reader beside two baselines, an empty QWidget and a QMainWindow showing a
// QLabel, each started from its own binary, round by round in a rotating order. The X server says
// when pixels arrive: every new top-level window gets a DAMAGE object, and its first DamageNotify
// is the first frame. CPU time (all threads) and peak memory are read from /proc at that moment,
// before the program is told to end.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "rounds.h"

// Compares how fast two programs get a window on screen by launching them in turn and listening to
// the X server as a separate client. main connects one Observer, builds a throwaway home and
// environment, and runs an uncounted launch of each program; the first of these also fixes the
// window size for the bare one. Each counted round then calls Start twice, and Start spawns the
// program, follows X events until a frame or a failure, samples /proc while the process still
// lives, and ends it. The same Observer connection serves every launch, so Connect has to succeed
// before any Start. The figures of each round are paired into ratios and reduced to min, median
// and max at the end.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
// Applies twice per launch: once from the spawn to the first frame in Start, and afresh from
// SIGTERM to exit in End.
constexpr int kTimeoutMs = 20000;

// Outcome of one Start. When ok is false, why holds the reason and the figures keep their zeros.
struct Launch {
    bool ok = false;
    std::string why;
    double wallMs = 0;  // fork to the first damage of one of its windows
    double cpuMs = 0;   // on-CPU time of all its threads by then
    long peakKb = 0;    // VmHWM by then
    int width = 0, height = 0;
};

// The X connection shared by all launches, filled in by Connect. damageEvent is the number the
// server assigned to the extension's first event, known only at run time.
struct Observer {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    uint8_t damageEvent = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Skips the six characters of "VmHWM:" and lets atol pass over the blanks and stop at the unit, so
// "VmHWM:   51200 kB" gives 51200. Gives 0 when the status file can't be read or has no such line.
// The process must not have been reaped yet.
long PeakKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Sum of the threads' run time, in ns (the first field of each task's schedstat).
double CpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return 0;
    double ns = 0;
    while (const dirent* e = readdir(dir)) {
        // Passes over "." and ".."; the other entries are thread ids.
        if (e->d_name[0] == '.') continue;
        std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
        double run = 0;
        // A thread may end between readdir and the open; the read then fails and it adds nothing.
        if (in >> run) ns += run;
    }
    closedir(dir);
    return ns / 1e6;
}

bool Connect(Observer& o, std::string* why) {
    o.c = xcb_connect(nullptr, nullptr);
    // xcb_connect doesn't return null on failure but a connection in an error state, so this has
    // to be asked before any other use.
    if (xcb_connection_has_error(o.c)) {
        *why = "cannot open the X display (DISPLAY is not set or the server is not there)";
        return false;
    }
    // This reply belongs to xcb's own cache and must not be freed, unlike the version reply below.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(o.c, &xcb_damage_id);
    if (!ext || !ext->present) {
        *why = "the X server has no DAMAGE extension";
        return false;
    }
    o.damageEvent = ext->first_event;
    // The extension expects a client to announce its version before other DAMAGE requests. Only
    // the exchange matters, so the reply is freed unread.
    free(xcb_damage_query_version_reply(
        o.c, xcb_damage_query_version(o.c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    o.root = xcb_setup_roots_iterator(xcb_get_setup(o.c)).data->root;
    // Reports creation and resizing of the root's direct children, which is how Start learns of
    // windows made by another process.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(o.c, o.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(o.c);
    return true;
}

// Throws away events left from the previous launch, so that its windows aren't entered in the next
// launch's map.
void Drain(Observer& o) {
    while (xcb_generic_event_t* e = xcb_poll_for_event(o.c)) free(e);
}

// Ends the program as a desktop's logout does, so that it leaves its files as a user's would.
void End(pid_t pid) {
    // pid must be a child that hasn't been reaped: kill with 0 would signal this program's whole
    // process group.
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::milliseconds(kTimeoutMs);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Reaps the killed child, so that no zombie remains.
            waitpid(pid, &status, 0);
            return;
        }
        usleep(2000);
    }
}

Launch Start(Observer& o, const std::vector<std::string>& argv,
             const std::vector<std::string>& env) {
    Launch l;
    Drain(o);
    std::vector<char*> args, envp;
    // The pointers refer into the caller's strings, which outlive the spawn. Both arrays need a
    // closing null pointer.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Its messages would only slow the rounds down on a terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Taken right before the spawn, so that building the arrays and file actions isn't counted.
    const Clock::time_point start = Clock::now();
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        // posix_spawn returns the error number itself, hence strerror on the result and not on
        // errno.
        l.why = std::string("cannot start ") + args[0] + ": " + std::strerror(failed);
        return l;
    }
    struct Watched {
        int width, height;
    };
    // Top-level windows created since this launch began, with their latest size. Damage on a
    // window not in here is ignored.
    std::map<xcb_window_t, Watched> windows;
    const auto deadline = start + std::chrono::milliseconds(kTimeoutMs);
    const int fd = xcb_get_file_descriptor(o.c);
    while (!l.ok) {
        xcb_generic_event_t* e = xcb_poll_for_event(o.c);
        if (!e) {
            if (xcb_connection_has_error(o.c)) {
                l.why = "the X connection broke";
                break;
            }
            // Cut to whole milliseconds, so less than one left already counts as time run out.
            const int left = static_cast<int>(Ms(deadline - Clock::now()));
            int status = 0;
            if (left <= 0 || waitpid(pid, &status, WNOHANG) == pid) {
                l.why = left <= 0 ? "no frame within the time limit" : "it ended before a frame";
                // waitpid has just reaped the child, so End must not be called for it. On a
                // timeout the || skips waitpid, pid stays set and End stops the program.
                if (left > 0) pid = 0;
                break;
            }
            // Sleeps until an event arrives, but at most 50 ms, since a child's exit doesn't wake
            // the socket. With 20 ms left it waits 20.
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, std::min(left, 50));
            continue;
        }
        // The top bit only marks events sent by another client through SendEvent; the rest is the
        // event type.
        const uint8_t type = e->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* ev = reinterpret_cast<xcb_create_notify_event_t*>(e);
            if (ev->parent == o.root) {
                windows[ev->window] = {ev->width, ev->height};
                // At this level the server reports when the damage goes from empty to non-empty.
                // The damage is never subtracted here, so one notice per window is enough.
                xcb_damage_create(o.c, xcb_generate_id(o.c), ev->window,
                                  XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                // Requests are buffered; without the flush the server could draw the first frame
                // before it knew of the damage object.
                xcb_flush(o.c);
            }
        } else if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* ev = reinterpret_cast<xcb_configure_notify_event_t*>(e);
            if (auto it = windows.find(ev->window); it != windows.end()) {
                // A window may be resized between creation and first frame, and the size reported
                // is the one it had by then.
                it->second = {ev->width, ev->height};
            }
        } else if (type == o.damageEvent + XCB_DAMAGE_NOTIFY) {
            // The clock is read before the /proc files, so that reading them doesn't lengthen the
            // wall time.
            const Clock::time_point at = Clock::now();
            const auto* ev = reinterpret_cast<xcb_damage_notify_event_t*>(e);
            if (auto it = windows.find(ev->drawable); it != windows.end()) {
                l.ok = true;
                l.wallMs = Ms(at - start);
                l.cpuMs = CpuMs(pid);
                l.peakKb = PeakKb(pid);
                l.width = it->second.width;
                l.height = it->second.height;
            }
        }
        free(e);
    }
    if (pid) End(pid);
    return l;
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_startup --reader PATH --bare PATH [--rounds N] [--settings FILE]\n"
                 "  Runs under an X server with the DAMAGE extension (DISPLAY), e.g. Xvfb.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string reader, bare, settings;
    int rounds = 25;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--reader") {
            reader = argv[i + 1];
        } else if (key == "--bare") {
            bare = argv[i + 1];
        } else if (key == "--rounds") {
            rounds = std::atoi(argv[i + 1]);
        } else if (key == "--settings") {
            settings = argv[i + 1];
        } else {
            return Usage();
        }
    }
    if (argc % 2 == 0 || reader.empty() || bare.empty() || rounds < 1) return Usage();

    Observer o;
    std::string why;
    if (!Connect(o, &why)) {
        std::fprintf(stderr, "bench_startup: %s\n", why.c_str());
        return 1;
    }
    // A home of its own: the reader's settings file sits where a user's does, and a user's own
    // stays untouched.
    char pattern[] = "/tmp/dayleaf-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string temp = pattern;
    const std::string home = temp + "/home", run = temp + "/run";
    mkdir(home.c_str(), 0700);
    mkdir(run.c_str(), 0700);
    if (!settings.empty()) {
        mkdir((home + "/.config").c_str(), 0700);
        mkdir((home + "/.config/dayleaf").c_str(), 0700);
        std::ifstream in(settings, std::ios::binary);
        std::ofstream out(home + "/.config/dayleaf/registry.reg", std::ios::binary);
        out << in.rdbuf();
    }
    std::vector<std::string> env = {"HOME=" + home, "XDG_RUNTIME_DIR=" + run,
                                    "QT_QPA_PLATFORM=xcb"};
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const bool ours = v.rfind("DAYLEAF_", 0) == 0 || v.rfind("HOME=", 0) == 0 ||
                          v.rfind("XDG_RUNTIME_DIR=", 0) == 0 ||
                          v.rfind("XDG_CONFIG_HOME=", 0) == 0 ||
                          v.rfind("QT_QPA_PLATFORM=", 0) == 0;
        if (!ours) env.push_back(v);
    }

    // One start that is not counted, for the window's size: the reader writes its settings file
    // as it ends (unless one was given). The rounds' own warm-up round brings every program's
    // shared libraries into the page cache.
    const Launch first = Start(o, {reader}, env);
    if (!first.ok) {
        std::fprintf(stderr, "bench_startup: %s: %s\n", reader.c_str(), first.why.c_str());
        return 1;
    }
    const std::string size = std::to_string(first.width) + "x" + std::to_string(first.height);
    struct Program {
        std::string name;
        std::vector<std::string> argv;
    };
    const std::vector<Program> programs = {
        {"dayleaf", {reader}},
        {"empty QWidget", {bare, size}},
        {"QMainWindow with a QLabel", {bare, "--main-window", size}},
    };
    Rounds r;
    for (const Program& p : programs) {
        r.AddMeasured(p.name, [&o, &r, &env, &p](double* ms) {
            const Launch l = Start(o, p.argv, env);
            if (!l.ok) {
                std::fprintf(stderr, "bench_startup: %s: %s\n", p.argv[0].c_str(), l.why.c_str());
                return false;
            }
            *ms = l.wallMs;
            r.Record(p.name + ", CPU", l.cpuMs);
            r.Record(p.name + ", peak memory", static_cast<double>(l.peakKb) / 1024.0);
            return true;
        });
    }
    const std::string loadBefore = LoadAverage();
    if (!r.Run(rounds)) return 1;
    std::printf("window %s; load average before %s, after %s\n", size.c_str(), loadBefore.c_str(),
                LoadAverage().c_str());
    r.PrintTimes("fork to first frame on the X server (DAMAGE)");
    for (const Program& p : programs) r.PrintSpread(p.name + ", CPU", "ms CPU");
    for (const Program& p : programs) r.PrintSpread(p.name + ", peak memory", "MB");
    std::printf("ratio within each round, median (min, max):\n");
    for (size_t i = 1; i < programs.size(); ++i) {
        r.PrintRatio("dayleaf", programs[i].name, i == 1 ? 1.5 : 0);
        r.PrintRatio("dayleaf, CPU", programs[i].name + ", CPU");
    }

    std::error_code ignored;
    std::filesystem::remove_all(temp, ignored);
    return 0;
}
