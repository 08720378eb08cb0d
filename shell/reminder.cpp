// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder's systemd units or autostart entry, written and removed.
#include "shell/reminder.h"

#include <errno.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_io.h"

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

// A path as one word of a systemd command line: quoted, with its backslashes, quotes,
// specifiers and variables escaped.
std::string SystemdWord(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '"' || c == '\\') out += '\\';
        // Doubling is the escape for both: /opt/50%/a$b becomes "/opt/50%%/a$$b".
        if (c == '%' || c == '$') out += c;
        out += c;
    }
    return out + "\"";
}

// A path as one argument of a desktop entry's Exec key: quoted, with the characters the
// Exec key reserves escaped, and % doubled.
std::string DesktopWord(const std::string& path) {
    std::string out = "\"";
    for (const char c : path) {
        if (c == '\\') {
            out += "\\\\\\\\";  // the quoting's \\ with each backslash escaped again
            continue;
        }
        // Two backslashes reach the file: reading the key's string value halves them, and the one
        // left escapes the character within the quotes.
        if (c == '"' || c == '`' || c == '$') out += "\\\\";
        if (c == '%') out += '%';
        out += c;
    }
    return out + "\"";
}

// Runs systemctl --user with the arguments (no shell) and waits for it.
bool RunSystemctl(const std::string& systemctl, std::vector<std::string> args, std::string* why) {
    args.insert(args.begin(), {systemctl, "--user"});
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, systemctl.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so strerror takes the result and not errno.
    if (failed != 0) {
        *why = "cannot run " + systemctl + ": " + std::strerror(failed);
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    std::string line;
    // Starts at 1 to leave out the program's path, giving for example "systemctl --user
    // daemon-reload failed".
    for (size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
    *why = "systemctl " + line + " failed";
    return false;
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

}  // namespace

ReminderPlaces DefaultReminderPlaces() {
    ReminderPlaces places;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is ignored, as the XDG base directory rules ask.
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
    // readlink adds no terminator and cuts silently; a result that fills the buffer may be cut
    // short, so it is not used.
    if (n > 0 && static_cast<size_t>(n) < self.size()) {
        self.resize(static_cast<size_t>(n));
        // The program beside the running one goes before PATH: /usr/bin/dayleaf gives
        // /usr/bin/dayleaf-cli.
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

std::string ReminderServiceText(const std::string& cliPath) {
    return "[Unit]\n"
           "Description=Dayleaf: a reminder of today's lesson\n\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           SystemdWord(cliPath) + " remind\n";
}

std::string ReminderAutostartText(const std::string& cliPath) {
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

// A negative minute means no reminder; removal works without cliPath.
bool ScheduleReminder(const ReminderPlaces& places, int32_t minute, std::string* why) {
    const std::string units = places.configHome + "/systemd/user/";
    const std::string timer = units + kReminderUnit + ".timer";
    const std::string service = units + kReminderUnit + ".service";
    const std::string autostart = places.configHome + "/autostart/" + kReminderUnit + ".desktop";
    const bool set = minute >= 0;
    if (set && places.cliPath.empty()) {
        *why = "dayleaf-cli, which sends the reminder, cannot be found";
        return false;
    }
    if (places.systemctl.empty()) {
        return set ? Write(autostart, ReminderAutostartText(places.cliPath), why)
                   : Remove(autostart, why) && Remove(timer, why) && Remove(service, why);
    }
    const std::string unit = std::string(kReminderUnit) + ".timer";
    if (!set) {
        struct stat st {};
        // Noted before the files go, because it also decides about the reload at the end.
        const bool had = ::stat(timer.c_str(), &st) == 0;
        // Disabling comes first, while systemd still has the unit file to read; if it fails, the
        // files stay and the removal can be tried again.
        if (had && !RunSystemctl(places.systemctl, {"disable", "--now", unit}, why)) return false;
        if (!Remove(timer, why) || !Remove(service, why) || !Remove(autostart, why)) return false;
        return !had || RunSystemctl(places.systemctl, {"daemon-reload"}, why);
    }
    // A reminder at login left from a desktop without systemctl would remind twice.
    return Remove(autostart, why) && Write(service, ReminderServiceText(places.cliPath), why) &&
           Write(timer, ReminderTimerText(minute), why) &&
           RunSystemctl(places.systemctl, {"daemon-reload"}, why) &&
           RunSystemctl(places.systemctl, {"enable", "--now", unit}, why);
}
