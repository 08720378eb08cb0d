// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli remind: a desktop notification through the freedesktop notification service on
// the session bus when today's lesson is unread, with an action that opens the reader on today.
// Talks D-Bus through libdbus-1, so that the terminal companion needs no toolkit.
#include <dbus/dbus.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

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

extern char** environ;

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr int kCallTimeoutMs = 10000;
// How long the notification's action is waited for; then the command ends all the same.
constexpr int kActionWaitMs = 10 * 60 * 1000;

struct Bus {
    DBusConnection* connection = nullptr;
    ~Bus() {
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
    }
};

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
    dbus_error_free(&error);
    if (!reply.message) return false;
    DBusMessageIter it, items;
    if (!dbus_message_iter_init(reply.message, &it) ||
        dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) {
        return false;
    }
    dbus_message_iter_recurse(&it, &items);
    while (dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRING) {
        const char* capability = nullptr;
        dbus_message_iter_get_basic(&items, &capability);
        if (capability && std::strcmp(capability, "actions") == 0) return true;
        dbus_message_iter_next(&items);
    }
    return false;
}

void AppendString(DBusMessageIter* it, const char* text) {
    dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &text);
}

// Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
Message NotifyCall(const std::string& summary, const std::string& body, bool withAction) {
    Message call{dbus_message_new_method_call(kService, kPath, kInterface, "Notify")};
    if (!call.message) return call;
    DBusMessageIter it, actions, hints, entry, variant;
    dbus_message_iter_init_append(call.message, &it);
    AppendString(&it, "Dayleaf");
    const dbus_uint32_t replaces = 0;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &replaces);
    AppendString(&it, "dayleaf");
    AppendString(&it, summary.c_str());
    AppendString(&it, body.c_str());
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &actions);
    if (withAction) {
        AppendString(&actions, "default");
        AppendString(&actions, "Open Dayleaf");
    }
    dbus_message_iter_close_container(&it, &actions);
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &hints);
    dbus_message_iter_open_container(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
    AppendString(&entry, "desktop-entry");
    dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant);
    AppendString(&variant, "dayleaf");
    dbus_message_iter_close_container(&entry, &variant);
    dbus_message_iter_close_container(&hints, &entry);
    dbus_message_iter_close_container(&it, &hints);
    const dbus_int32_t expire = -1;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &expire);
    return call;
}

// The reader beside this program when there is one, else the one on the PATH; started on
// today with a fixed argument vector, and left to run.
void OpenReaderOnToday() {
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
    std::string reader = "dayleaf";
    if (n > 0 && static_cast<size_t>(n) < self.size()) {
        self.resize(static_cast<size_t>(n));
        const std::string beside = self.substr(0, self.rfind('/') + 1) + "dayleaf";
        struct stat st {};
        if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(beside.c_str(), X_OK) == 0) {
            reader = beside;
        }
    }
    char program[] = "dayleaf";
    char today[] = "/today";
    char* argv[] = {program, today, nullptr};
    pid_t pid = 0;
    const int failed = reader.find('/') == std::string::npos
                           ? posix_spawnp(&pid, reader.c_str(), nullptr, nullptr, argv, environ)
                           : posix_spawn(&pid, reader.c_str(), nullptr, nullptr, argv, environ);
    if (failed != 0) {
        std::fprintf(stderr, TrC("dayleaf-cli remind: cannot start %s: %s\n"), reader.c_str(),
                     std::strerror(failed));
    }
}

// Waits for the notification to be acted on or closed, up to kActionWaitMs. True when its
// default action was invoked.
bool WaitForAction(DBusConnection* bus, dbus_uint32_t id) {
    const int64_t until = MonotonicMs() + kActionWaitMs;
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
    const std::string summary = Fill8(last ? Tr8("Last reminder: %1") : Tr8("Today's lesson: %1"),
                                      {range.empty() ? title : range});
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
    if (actions && WaitForAction(bus.connection, id)) OpenReaderOnToday();
    return 0;
}
