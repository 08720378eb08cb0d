// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli remind: a desktop notification through the freedesktop notification service on
// the session bus when today's lesson is unread, with an action that opens the reader on today.
// Talks D-Bus through libdbus-1, so that the terminal companion needs no toolkit.
#include <dbus/dbus.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "platform/clock.h"
#include "platform/file_io.h"
#include "platform/hive_file.h"
#include "platform/translation.h"
#include "shell/day_end_reminder.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"
#include "tools/cli/progress_text.h"

// Sends a desktop notification when today's lesson is not marked read, and starts the reader if
// the notification's default action is invoked. The stored progress is checked before the bus is
// touched. The service is then asked whether it offers actions, and that answer decides whether
// signals are subscribed to, whether the notification carries an action and whether the command
// waits. The id in the service's reply ties later signals to this notification. Bus and Message
// release their libdbus objects at the end of their scope, which covers the early returns.
extern char** environ;

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 10000;
// How long a waiter waits for the notification's action at most; it also stops when the day it
// reminds of ends.
constexpr int64_t kActionWaitMs = 12 * 60 * 60 * 1000;
constexpr int64_t kLeastActionWaitMs = 10 * 60 * 1000;

// Owns a private connection, which libdbus requires to be closed before its last reference is
// dropped; hence the order in the destructor.
struct Bus {
    DBusConnection* connection = nullptr;
    ~Bus() {
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
};

// Drops one reference at the end of its scope. Null is allowed, since the libdbus calls that fill
// it return null on failure.
struct Message {
    DBusMessage* message = nullptr;
    ~Message() {
        if (message) dbus_message_unref(message);
    }
};

int Fail(const std::string& why) {
    std::fprintf(stderr, TrC("dayleaf-cli remind: %s\n"), why.c_str());
    return 1;
}

// Whether the service offers actions (GetCapabilities lists "actions"); false when it does
// not say.
bool OffersActions(DBusConnection* bus) {
    Message call{dbus_message_new_method_call(kService, kPath, kInterface, "GetCapabilities")};
    if (!call.message) return false;
    DBusError error;
    dbus_error_init(&error);
    Message reply{
        dbus_connection_send_with_reply_and_block(bus, call.message, kCallTimeoutMs, &error)};
    // The reason is dropped on purpose: without a reply the reminder is still sent, only without
    // an action.
    dbus_error_free(&error);
    if (!reply.message) return false;
    DBusMessageIter it, items;
    // The type is checked before recursing, because libdbus allows that only on a container.
    if (!dbus_message_iter_init(reply.message, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus_message_iter_recurse(&it, &items);
    // Past the last element the type is DBUS_TYPE_INVALID, which ends the loop.
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
        const char* capability = nullptr;
        dbus_message_iter_get_basic(&items, &capability);
        if (capability && std::strcmp(capability, "actions") == 0) return true;
        dbus_message_iter_next(&items);
    }
    return false;
}

// libdbus wants the address of the value, for a string the address of its pointer. It copies the
// characters, so the text need not outlive the call.
void AppendString(DBusMessageIter* it, const char* text) {
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
Message NotifyCall(const std::string& summary, const std::string& body, bool withAction) {
    Message call{dbus_message_new_method_call(kService, kPath, kInterface, "Notify")};
    if (!call.message) return call;
    DBusMessageIter it, actions, hints, entry, variant;
    // The appends must follow the order and types of Notify's signature, susssasa{sv}i, and each
    // container must be closed before its parent is appended to again.
    dbus_message_iter_init_append(call.message, &it);
    AppendString(&it, "Dayleaf");
    // Zero means that no earlier notification is replaced.
    const dbus_uint32_t replaces = 0;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
    AppendString(&it, "dayleaf");
    AppendString(&it, summary.c_str());
    AppendString(&it, body.c_str());
    // Opened and closed even without an action, because the signature requires the array, empty or
    // not.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions);
    if (withAction) {
        // Actions are pairs of key and label. This key is the one WaitForAction compares with, so
        // the two must stay the same.
        AppendString(&actions, "default");
        AppendString(&actions, "Open Dayleaf");
    }
    dbus_message_iter_close_container(&it, &actions);
    // The hints are a dictionary: an array of entries, each a string key with its value wrapped in
    // a variant.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints);
    dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, "desktop-entry");
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    AppendString(&variant, "dayleaf");
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&hints, &entry);
    dbus_message_iter_close_container(&it, &hints);
    // -1 leaves it to the service how long the notification is shown.
    const dbus_int32_t expire = -1;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expire);
    return call;
}

// An executable file named `name` in one of the PATH's folders, or empty.
std::string OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty() || dir[0] != '/') continue;
        const std::string file = std::string(dir) + "/" + name;
        struct stat st {};
        if (::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(file.c_str(), X_OK) == 0) {
            return file;
        }
    }
    return {};
}

// Starts argv[0] (a path) with a fixed argument vector; its id, or 0 (said on stderr).
pid_t Start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int failed = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ)) {
        std::fprintf(stderr, TrC("dayleaf-cli remind: cannot start %s: %s\n"), argv[0],
                     std::strerror(failed));
        return 0;
    }
    return pid;
}

// The reader beside this program when there is one, else the one on the PATH; started on
// today, in front (or a running one brought forward on today), and left to run. Under the user
// manager, whose service's processes are all ended when it ends, the reader gets a scope of its
// own through systemd-run; should that fail at once, it is started directly.
void OpenReaderOnToday() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    std::string reader;
    if (n > 0 && static_cast<size_t>(n) < self.size()) {
        self.resize(static_cast<size_t>(n));
        const std::string beside = self.substr(0, self.rfind('/') + 1) + "dayleaf";
        struct stat st {};
        if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(beside.c_str(), X_OK) == 0) {
            reader = beside;
        }
    }
    if (reader.empty()) reader = OnPath("dayleaf");
    if (reader.empty()) {
        std::fprintf(stderr,
                     TrC("dayleaf-cli remind: cannot start the reader: no dayleaf found\n"));
        return;
    }
    const char* unit = std::getenv("INVOCATION_ID");
    const std::string run = unit && *unit ? OnPath("systemd-run") : std::string();
    if (!run.empty()) {
        const pid_t pid =
            Start({run, "--user", "--scope", "--quiet", "--collect", "--", reader, "--show-today"});
        // systemd-run becomes the reader once the scope is made; an early failure is its own.
        int status = 0;
        for (int i = 0; pid > 0 && i < 200; ++i) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == 0) {
                ::usleep(10000);
                continue;
            }
            if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
            break;
        }
        if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0) return;  // the reader runs
    }
    Start({reader, "--show-today"});
}

// Waits for the notification to be acted on or closed, up to waitMs. True when its default
// action was invoked.
bool WaitForAction(DBusConnection* bus, dbus_uint32_t id, int64_t waitMs) {
    const int64_t until = MonotonicMs() + waitMs;
    while (MonotonicMs() < until) {
        const int64_t left = until - MonotonicMs();
        if (!dbus_connection_read_write(bus, static_cast<int>(left < 1000 ? left : 1000))) {
            return false;  // the bus went away
        }
        while (DBusMessage* raw = dbus_connection_pop_message(bus)) {
            Message m{raw};
            dbus_uint32_t who = 0;
            const char* key = nullptr;
            DBusError error;
            dbus_error_init(&error);
            if (dbus_message_is_signal(raw, kInterface, "ActionInvoked") &&
                dbus_message_get_args(raw, &error, DBUS_TYPE_UINT32, &who, DBUS_TYPE_STRING, &key,
                                      DBUS_TYPE_INVALID) &&
                who == id) {
                dbus_error_free(&error);
                return key && std::strcmp(key, "default") == 0;
            }
            dbus_error_free(&error);
            if (dbus_message_is_signal(raw, kInterface, "NotificationClosed")) {
                DBusMessageIter it;
                dbus_uint32_t closed = 0;
                if (dbus_message_iter_init(raw, &it) &&
                    dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_UINT32) {
                    dbus_message_iter_get_basic(&it, &closed);
                }
                if (closed == id) return false;
            }
        }
    }
    return false;
}

// This process's control group, as /proc/self/cgroup names it.
std::string OwnCgroup() {
    std::string text, error;
    ReadWholeFile("/proc/self/cgroup", 4096, &text, &error);
    return text;
}

// Under the user manager the command runs as a service, all of whose processes are ended when
// its main one ends: the waiter asks the manager (on the session bus) for a scope of its own
// and waits, a second at most, to be moved. Elsewhere nobody ends it, and this does nothing.
void LeaveTheService(DBusConnection* bus) {
    const char* unit = std::getenv("INVOCATION_ID");
    if (!unit || !*unit) return;
    const std::string before = OwnCgroup();
    Message call{
        dbus_message_new_method_call("org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                                     "org.freedesktop.systemd1.Manager", "StartTransientUnit")};
    if (!call.message) return;
    const std::string name = "dayleaf-reminder-" + std::to_string(::getpid()) + ".scope";
    DBusMessageIter it, props, prop, variant, pids, aux;
    dbus_message_iter_init_append(call.message, &it);
    AppendString(&it, name.c_str());
    AppendString(&it, "fail");
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(sv)", &props);
    const auto stringProperty = [&](const char* key, const char* value) {
        dbus_message_iter_open_container(&props, DBUS_TYPE_STRUCT, nullptr, &prop);
        AppendString(&prop, key);
        dbus_message_iter_open_container(&prop, DBUS_TYPE_VARIANT, "s", &variant);
        AppendString(&variant, value);
        dbus_message_iter_close_container(&prop, &variant);
        dbus_message_iter_close_container(&props, &prop);
    };
    stringProperty("Description", "Dayleaf: a reminder waiting to be clicked");
    stringProperty("CollectMode", "inactive-or-failed");
    dbus_message_iter_open_container(&props, DBUS_TYPE_STRUCT, nullptr, &prop);
    AppendString(&prop, "PIDs");
    dbus_message_iter_open_container(&prop, DBUS_TYPE_VARIANT, "au", &variant);
    dbus_message_iter_open_container(&variant, DBUS_TYPE_ARRAY, "u", &pids);
    const dbus_uint32_t pid = static_cast<dbus_uint32_t>(::getpid());
    dbus_message_iter_append_basic(&pids, DBUS_TYPE_UINT32, &pid);
    dbus_message_iter_close_container(&variant, &pids);
    dbus_message_iter_close_container(&prop, &variant);
    dbus_message_iter_close_container(&props, &prop);
    dbus_message_iter_close_container(&it, &props);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(sa(sv))", &aux);
    dbus_message_iter_close_container(&it, &aux);
    DBusError error;
    dbus_error_init(&error);
    Message reply{dbus_connection_send_with_reply_and_block(bus, call.message, 5000, &error)};
    if (!reply.message) {
        std::fprintf(stderr,
                     "dayleaf-cli remind: no scope of its own from the user manager (%s); "
                     "the notification's action may end with the service\n",
                     error.message ? error.message : "no answer");
        dbus_error_free(&error);
        return;
    }
    // The manager moves the process when the scope's job runs, just after the answer.
    for (int i = 0; i < 100 && OwnCgroup() == before; ++i) ::usleep(10000);
}

// Where the notification is sent from: a child of its own, out of the caller's way. The
// caller waits only for the child's word that the notification went (or why not), the status
// byte the child writes to the pipe, and ends with it; the child may then wait for the
// notification's action as long as it takes.
struct Detached {
    bool caller = false;  // this is the caller: end with `status`
    int status = 0;
    int pipe = -1;  // in the child: where its word goes; -1 when no child could be made (this
                    // process then does it all itself)
};

Detached DetachTheWaiter() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return {};
    }
    if (child == 0) {
        ::close(ends[0]);
        ::setsid();  // no hang-up or interrupt of the terminal reaches it
        // Its output is no one's to wait for; what goes wrong still goes to stderr (the journal).
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::close(null);
        }
        return {false, 0, ends[1]};
    }
    ::close(ends[1]);
    unsigned char status = 1;
    ssize_t n;
    do {
        n = ::read(ends[0], &status, 1);
    } while (n < 0 && errno == EINTR);
    ::close(ends[0]);
    if (n != 1) status = 1;  // the child ended before it could say
    // The child is not waited for; it is left to init (or the user manager) when it ends.
    return {true, status, -1};
}

// The child's word to the caller.
void Tell(int* pipe, int status) {
    if (*pipe < 0) return;
    const unsigned char byte = static_cast<unsigned char>(status);
    ssize_t n;
    do {
        n = ::write(*pipe, &byte, 1);
    } while (n < 0 && errno == EINTR);
    ::close(*pipe);
    *pipe = -1;
}

// A moment passed longer ago than this (the machine slept through it) is not sent late.
constexpr int64_t kDueWindowSeconds = 30 * 60;

// Where the moment last handled is kept: $XDG_STATE_HOME/dayleaf, else ~/.local/state/dayleaf.
std::string DueStatePath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string dir;
    if (state && *state == '/') {
        dir = state;
    } else {
        const char* home = std::getenv("HOME");
        dir = std::string(home && *home == '/' ? home : "/tmp") + "/.local/state";
    }
    return dir + "/dayleaf";
}

// Now as an instant, also on a clock that DAYLEAF_TODAY started.
int64_t NowUnix() {
    const ClockReading clock = ReadLocalClock();
    if (clock.unixMs) return *clock.unixMs / 1000;
    struct tm t {};
    t.tm_year = clock.now.date.year - 1900;
    t.tm_mon = clock.now.date.month - 1;
    t.tm_mday = clock.now.date.day;
    t.tm_sec = static_cast<int>(clock.now.msOfDay / 1000);
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

std::string ClockAt(int64_t unixSeconds) { return ClockText(LocalTimeAtInstant(unixSeconds)); }

// The reminder due now, if any, under the stored plan and day rule: the latest moment since
// the one last handled, which is then kept. Each run asks afresh, so a sleep or a new time zone
// since the last run changes nothing that was decided.
std::optional<ReminderMoment> DueReminder() {
    const ReminderPlan plan = StoredReminderPlan();
    if (!HasReminder(plan)) return std::nullopt;
    const int64_t now = NowUnix();
    const std::string dir = DueStatePath();
    const std::string file = dir + "/reminded";
    std::string text, error;
    int64_t handled = now - kDueWindowSeconds;
    if (ReadWholeFile(file, 64, &text, &error) == FileReadResult::Ok) {
        char* end = nullptr;
        const long long stored = std::strtoll(text.c_str(), &end, 10);
        // A clock set back, or a damaged file, counts from the window's start.
        if (end != text.c_str() && stored <= now && stored > handled) handled = stored;
    }
    const DayPlace place = DayPlaceInUse();
    const DayBegins rule = gReader.settings.dayBegins;
    std::optional<ReminderMoment> due;
    for (std::optional<ReminderMoment> m = NextReminderMoment(handled, plan, rule, place);
         m && m->unixSeconds <= now; m = NextReminderMoment(m->unixSeconds, plan, rule, place)) {
        due = m;
    }
    if (!due) return std::nullopt;
    ::mkdir((dir.substr(0, dir.rfind('/'))).c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    if (!WriteFileAtomically(file, std::to_string(due->unixSeconds) + "\n", &error)) {
        std::fprintf(stderr, TrC("dayleaf-cli remind: %s: %s\n"), file.c_str(), error.c_str());
    }
    if (now >= due->dayEndsUnix) return std::nullopt;
    return due;
}

// Sends the notification of `today` (the last one when `last`); 0 once it went, 1 (said on
// stderr) when it could not go. With actions, then waits up to waitMs for its click, which
// opens the reader; *pipe hears of the sending first.
int SendReminder(FixedDay today, bool last, const std::string& endsAt, int* pipe, int64_t waitMs) {
    DBusError error;
    dbus_error_init(&error);
    Bus bus{dbus_bus_get_private(DBUS_BUS_SESSION, &error)};
    if (!bus.connection) {
        const std::string why = error.message ? error.message : "no session bus";
        dbus_error_free(&error);
        return Fail(Fill8(Tr8("no desktop session bus to send the reminder on (%1)"), {why}));
    }
    dbus_connection_set_exit_on_disconnect(bus.connection, false);
    const bool actions = OffersActions(bus.connection);
    if (actions) {
        // Before the call, so that no signal of the notification can come before the match.
        dbus_bus_add_match(bus.connection,
                           "type='signal',interface='org.freedesktop.Notifications',"
                           "path='/org/freedesktop/Notifications'",
                           nullptr);
    }
    const std::string range = DayRangeText(today);
    const std::string title = DayTitleText(today);
    const std::string summary =
        Tr8(last ? "Last reminder: " : "Today's lesson: ") + (range.empty() ? title : range);
    std::string body = range.empty() ? "" : title;
    if (last && !endsAt.empty()) {
        body += (body.empty() ? "" : "; ") + Fill8(Tr8("the day ends at %1"), {endsAt});
    }
    Message call = NotifyCall(summary, body, actions);
    if (!call.message) return Fail("out of memory");
    Message reply{dbus_connection_send_with_reply_and_block(bus.connection, call.message,
                                                            kCallTimeoutMs, &error)};
    if (!reply.message) {
        const std::string why = error.message ? error.message : "no answer";
        dbus_error_free(&error);
        return Fail(Fill8(Tr8("no notification service answered on the session bus (%1)"), {why}));
    }
    dbus_uint32_t id = 0;
    if (!dbus_message_get_args(reply.message, &error, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID)) {
        const std::string why = error.message ? error.message : "";
        dbus_error_free(&error);
        return Fail(Fill8(
            Tr8("the notification service gave an answer that is no notification (%1)"), {why}));
    }
    // The notification went: the caller may end, while this waits for a click.
    Tell(pipe, 0);
    if (actions) {
        LeaveTheService(bus.connection);
        if (WaitForAction(bus.connection, id, waitMs)) OpenReaderOnToday();
    }
    return 0;
}

}  // namespace

int RunRemindCommand(std::span<const std::string_view> args) {
    bool dueOnly = false, last = false;
    size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--due") dueOnly = true;
        if (args[i] == "--last") last = true;
    }
    if (i + 1 < args.size()) {
        std::fprintf(stderr, TrC("dayleaf-cli remind: takes no operands\n"));
        return 2;
    }
    FixedDay today = TodayFixedDay();
    std::string endsAt;
    OpenUserRegistry(HiveFileMode::ReadOnly);
    LoadReminderPlan();
    if (dueOnly) {
        const std::optional<ReminderMoment> due = DueReminder();
        if (!due) return 0;
        today = GregorianToFixed(due->day.month, due->day.day, due->day.year);
        last = last || due->kind == ReminderKind::Last;
        endsAt = ClockAt(due->dayEndsUnix);
    } else if (last) {
        const GregorianDate civil = FixedToGregorian(today);
        endsAt = ClockAt(StudyDayEnd(civil, gReader.settings.dayBegins, DayPlaceInUse()));
    }
    gReader.progress = StudyProgress{};
    LoadStudyProgress(&gReader.progress);
    if (IsDayRead(gReader.progress, today)) return 0;

    const Detached detached = DetachTheWaiter();
    if (detached.caller) return detached.status;
    int pipe = detached.pipe;
    // How long the action is waited for: until the day reminded of ends, and not past the bound.
    const GregorianDate civil = FixedToGregorian(today);
    const int64_t dayEnds = StudyDayEnd(civil, gReader.settings.dayBegins, DayPlaceInUse());
    int64_t waitMs =
        std::clamp<int64_t>((dayEnds - NowUnix()) * 1000, kLeastActionWaitMs, kActionWaitMs);
    // Without a child of its own the caller itself waits, and not for long.
    if (pipe < 0) waitMs = kLeastActionWaitMs;
    const int status = SendReminder(today, last, endsAt, &pipe, waitMs);
    Tell(&pipe, status);
    if (detached.pipe < 0) return status;
    std::fflush(stderr);
    std::_Exit(status);
}
