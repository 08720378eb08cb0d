// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder's systemd units or autostart entry, written and removed.
#include "shell/reminder.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"
#include "settings/settings_model.h"
#include "shell/day_end_reminder.h"

// Turns a chosen minute of the day into a daily run of the command-line program with the argument
// remind, or takes that arrangement away again. ScheduleReminder works from a ReminderPlaces,
// which DefaultReminderPlaces fills from the environment and the running executable. With
// systemctl found it writes a user service and a timer and enables the timer; without it, it
// writes an autostart entry, which runs at login and ignores the minute. Failures come back as
// false with the text in *why, and steps already done are not undone.
extern char** environ;

namespace {

bool IsExecutable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// Takes the first match in PATH order. Empty and relative entries are passed over, so the result
// is an absolute path that doesn't depend on the working directory.
std::string FindOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (!path) return {};
    std::string dirs = path;
    size_t start = 0;
    // With <= the piece after the last colon is looked at too; end is then the length, so start
    // passes it and the loop ends.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = dirs.substr(start, end - start);
        if (!dir.empty() && dir[0] == '/' && IsExecutable(dir + "/" + name))
            return dir + "/" + name;
        start = end + 1;
    }
    return {};
}

bool IsUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t more = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            code = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            code = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (text.size() - i <= more) return false;
        for (size_t k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        // Overlong forms, surrogates and code points past U+10FFFF.
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += more + 1;
    }
    return true;
}

// A path as one word of a systemd command line: quoted, with its specifiers escaped. A
// program's path takes no variables, so $ stays as it is; what else systemd would read
// differently is refused before.
std::string SystemdWord(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '%') out += c;
        out += c;
    }
    return out + "\"";
}

// A path as one argument of a desktop entry's Exec key: quoted, with the characters the
// Exec key reserves escaped; then the entry's own escapes for backslashes, tabs
// and line breaks, which it undoes before it reads the quoting.
std::string DesktopWord(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '\\') {
            out += "\\\\\\\\";  // the quoting's \\ with each backslash escaped again
            continue;
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
            continue;
        }
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        out += c;
    }
    return out + "\"";
}

enum class Ran { Ok, Failed, TimedOut, CannotRun };

std::string CallText(const std::vector<std::string>& args) {
    std::string line = "systemctl --user";
    for (const std::string& a : args) line += " " + a;
    return line;
}

// Runs systemctl --user with the arguments (no shell), its input and output on /dev/null (its
// errors too when quiet), and waits for it up to timeoutMs; then it is killed with whatever it
// started.
Ran RunSystemctl(const std::string& systemctl, const std::vector<std::string>& args, int timeoutMs,
                 bool quiet, std::string* why) {
    std::vector<std::string> words = args;
    words.insert(words.begin(), {systemctl, "--user"});
    std::vector<char*> argv;
    for (std::string& a : words) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    if (quiet) posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);  // its own group, so that a kill reaches its children
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, systemctl.c_str(), &files, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        *why = "cannot run " + systemctl + ": " + std::strerror(failed);
        return Ran::CannotRun;
    }

    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            *why = CallText(args) + ": " + std::strerror(errno);
            return Ran::Failed;
        }
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t elapsedMs =
            (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsedMs >= timeoutMs) {
            ::kill(-pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%g", timeoutMs / 1000.0);
            *why = CallText(args) + " did not answer within " + seconds + " s";
            return Ran::TimedOut;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Ran::Ok;
    *why = CallText(args) + " failed";
    return Ran::Failed;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool Remove(const std::string& path, std::string* why) {
    // A file that is already absent counts as removed, so removal can be repeated.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return true;
    *why = path + ": " + std::strerror(errno);
    return false;
}

bool Write(const std::string& path, const std::string& text, std::string* why) {
    std::string error;
    if (WriteFileAtomically(path, text, &error)) return true;
    *why = path + ": " + error;
    return false;
}

// A file as it was before this change: its text, or that it was not there.
struct Before {
    std::string path;
    bool had = false;
    std::string text;
};

Before Keep(const std::string& path) {
    Before before{path, false, {}};
    std::string error;
    before.had = ReadWholeFile(path, 1 << 20, &before.text, &error) == FileReadResult::Ok;
    return before;
}

void PutBack(const Before& before) {
    std::string ignored;
    if (before.had) {
        Write(before.path, before.text, &ignored);
    } else {
        Remove(before.path, &ignored);
    }
}

// The same test systemd makes: our root against the first process's.
bool InChroot() {
    struct stat ours {};
    struct stat first {};
    if (::stat("/", &ours) != 0 || ::stat("/proc/1/root", &first) != 0) return false;
    return ours.st_dev != first.st_dev || ours.st_ino != first.st_ino;
}

}  // namespace

ReminderPlaces DefaultReminderPlaces() {
    ReminderPlaces places;
    places.inChroot = InChroot();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') {
        places.configHome = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const struct passwd* pw = ::getpwuid(::getuid());
            home = pw ? pw->pw_dir : "/";
        }
        places.configHome = std::string(home) + "/.config";
    }
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    if (n > 0 && static_cast<size_t>(n) < self.size()) {
        self.resize(static_cast<size_t>(n));
        const std::string beside = self.substr(0, self.rfind('/') + 1) + "dayleaf-cli";
        if (IsExecutable(beside)) places.cliPath = beside;
    }
    if (places.cliPath.empty()) places.cliPath = FindOnPath("dayleaf-cli");
    places.systemctl = FindOnPath("systemctl");
    return places;
}

// Minute 450 gives 07:30:00. The caller keeps negative minutes away. Persistent makes systemd
// catch up on a run missed while the timer was inactive.
std::string ReminderTimerText(int32_t minute) {
    char time[32];
    std::snprintf(time, sizeof time, "%02d:%02d:00", static_cast<int>(minute / 60),
                  static_cast<int>(minute % 60));
    return std::string(
               "[Unit]\n"
               "Description=Dayleaf: a reminder of today's lesson\n\n"
               "[Timer]\n"
               "OnCalendar=*-*-* ") +
           time +
           "\n"
           "Persistent=true\n\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::string SystemdPathTrouble(const std::string& path) {
    if (!IsUtf8(path)) return "systemd reads only UTF-8, and the path " + path + " is not";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\'' || c == '\\') {
            return "systemd cannot run a program whose path holds a control character, a "
                   "quote or a backslash: " +
                   path;
        }
    }
    return {};
}

std::string AutostartPathTrouble(const std::string& path) {
    if (!IsUtf8(path)) return "a desktop entry holds only UTF-8, and the path " + path + " is not";
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t' && c != '\n' && c != '\r') || u == 0x7F) {
            return "a desktop entry cannot name a program whose path holds a control "
                   "character: " +
                   path;
        }
        // The entry would write it %%, and GLib looks for the program before it undoes that.
        if (c == '%') return "a desktop entry cannot name a program whose path holds a %: " + path;
    }
    return {};
}

std::string ReminderServiceText(const std::string& cliPath) {
    if (!SystemdPathTrouble(cliPath).empty()) return {};
    return "[Unit]\n"
           "Description=Dayleaf: a reminder of today's lesson\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           // What the notification's click starts (its waiter, the reader) outlives the run.
           "KillMode=process\n"
           "ExecStart=" +
           SystemdWord(cliPath) + " remind\n";
}

std::string ReminderAutostartText(const std::string& cliPath) {
    if (!AutostartPathTrouble(cliPath).empty()) return {};
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Dayleaf reminder\n"
           "Comment=A reminder of today's lesson when it is unread\n"
           "Exec=" +
           DesktopWord(cliPath) +
           " remind\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

std::string ReminderTickTimerText() {
    return "[Unit]\n"
           "Description=Dayleaf: a reminder of today's lesson before the day ends\n\n"
           "[Timer]\n"
           "OnCalendar=*-*-* *:*:00\n"
           "AccuracySec=1s\n"
           "Persistent=true\n\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::string ReminderDueServiceText(const std::string& cliPath) {
    if (!SystemdPathTrouble(cliPath).empty()) return {};
    return "[Unit]\n"
           "Description=Dayleaf: a reminder of today's lesson\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           "KillMode=process\n"
           "ExecStart=" +
           SystemdWord(cliPath) + " remind --due\n";
}

namespace {
bool Schedule(const ReminderPlaces& places, int32_t minute, bool ticking, std::string* why);
}  // namespace

bool ScheduleReminder(const ReminderPlaces& places, int32_t minute, std::string* why) {
    return Schedule(places, minute, false, why);
}

bool ScheduleReminderPlan(const ReminderPlaces& places, const ReminderPlan& plan,
                          std::string* why) {
    if (!HasReminder(plan)) return Schedule(places, kNoReminder, false, why);
    if (plan.before < 0 && !plan.last) return Schedule(places, plan.at, false, why);
    return Schedule(places, 0, true, why);
}

namespace {

bool Schedule(const ReminderPlaces& places, int32_t minute, bool ticking, std::string* why) {
    const std::string units = places.configHome + "/systemd/user/";
    const std::string unit = std::string(kReminderUnit) + ".timer";
    const std::string timer = units + unit;
    const std::string service = units + kReminderUnit + ".service";
    const std::string wants = units + "timers.target.wants/" + unit;  // what enable links
    const std::string autostart = places.configHome + "/autostart/" + kReminderUnit + ".desktop";
    const bool set = minute >= 0;
    if (set && places.cliPath.empty()) {
        *why = "dayleaf-cli, which sends the reminder, cannot be found";
        return false;
    }
    const int limit = places.systemctlTimeoutMs;
    const auto call = [&](std::vector<std::string> args, std::string* message) {
        return RunSystemctl(places.systemctl, args, limit, false, message);
    };
    const bool hadUnits = Exists(timer) || Exists(service) || Exists(wants);
    // Removes whatever of the units this program wrote or enabling linked, and the entry.
    const auto removeAll = [&](bool withEntry) {
        bool ok = true;
        struct stat st {};
        if (::lstat(wants.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ok = Remove(wants, why);
        ok = Remove(timer, why) && ok;
        ok = Remove(service, why) && ok;
        if (withEntry) ok = Remove(autostart, why) && ok;
        return ok;
    };
    // Whether a user manager answers; without one (no user bus: a login without systemd, a
    // container) the units would never run, and only the entry at login is left.
    std::string probe;
    const Ran ran = !places.systemctl.empty() && (set || hadUnits)
                        ? RunSystemctl(places.systemctl, {"show-environment"}, limit, true, &probe)
                        : Ran::CannotRun;
    const bool manager = ran == Ran::Ok && !places.inChroot;

    if (!set) {
        // The files go whatever systemctl does; what it did not do is told.
        std::string told = ran == Ran::TimedOut ? probe : "";
        if (manager) call({"disable", "--now", unit}, &told);
        if (!removeAll(true)) return false;
        if (manager && told.empty()) call({"daemon-reload"}, &told);
        if (told.empty()) return true;
        *why = told + "; the reminder's files are removed all the same";
        return false;
    }
    if (ran == Ran::TimedOut) {
        *why = probe;
        return false;
    }

    if (!manager) {
        const std::string trouble = AutostartPathTrouble(places.cliPath);
        if (!trouble.empty()) {
            *why = trouble;
            return false;
        }
        // Units left from a session with a manager would remind a second time there.
        return Write(autostart, ReminderAutostartText(places.cliPath), why) && removeAll(false);
    }

    const std::string trouble = SystemdPathTrouble(places.cliPath);
    if (!trouble.empty()) {
        *why = trouble;
        return false;
    }
    const Before oldTimer = Keep(timer);
    const Before oldService = Keep(service);
    bool reloaded = false;
    const bool done =
        Write(
            service,
            ticking ? ReminderDueServiceText(places.cliPath) : ReminderServiceText(places.cliPath),
            why) &&
        Write(timer, ticking ? ReminderTickTimerText() : ReminderTimerText(minute), why) &&
        (reloaded = call({"daemon-reload"}, why) == Ran::Ok) &&
        call({"enable", "--now", unit}, why) == Ran::Ok;
    if (!done) {
        // Half a reminder is none: the units go back to what they were.
        PutBack(oldTimer);
        PutBack(oldService);
        std::string ignored;
        struct stat st {};
        if (!oldTimer.had && ::lstat(wants.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            Remove(wants, &ignored);
        }
        if (reloaded) call({"daemon-reload"}, &ignored);
        return false;
    }
    // A reminder at login left from a desktop without a user manager would remind twice.
    return Remove(autostart, why);
}

}  // namespace
