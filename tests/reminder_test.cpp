// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder's files: the systemd timer and service enabled through a stand-in
// systemctl, the autostart entry where there is none or no user manager answers, their removal
// whatever systemctl does, its time limit, and paths that need quoting or cannot be written.
#include "shell/reminder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "shell/day_end_reminder.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or can't be opened gives an empty string instead of an error, so a text
// check on it fails as a plain mismatch and prints what was read.
std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test starts with an empty config directory and with places_.systemctl not set, which makes
// ScheduleReminder take the autostart path. Calling FakeSystemctl switches the same test to the
// systemd path, and calling it again replaces the script and its behavior.
class ReminderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        // A directory left by a run that died under the same id is removed first, since stale
        // units or a stale calls file would change the results.
        dir_ = fs::temp_directory_path() / ("dayleaf-reminder-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        places_.configHome = (dir_ / "config").string();
        // The space makes the ordinary tests check quoting as well. Nothing has to exist at this
        // path, because the fake systemctl starts no program.
        places_.cliPath = "/opt/day leaf/dayleaf-cli";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A systemctl that writes down its arguments, one call a line, and exits with 0 unless
    // `cases` (branches of a shell case on the command, "enable) exit 1;;") say otherwise.
    void FakeSystemctl(const std::string& cases = "") {
        const fs::path script = dir_ / "bin" / "systemctl";
        // The calls checked here all begin with --user, so the command is the second argument and
        // the case tests $2. The echo comes before the case, so a call that then fails or hangs is
        // still recorded. The temporary stream closes at the end of the statement, so the whole
        // script is on disk before anything can run it.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> " << (dir_ / "calls").string()
                              << "\ncase \"$2\" in\n"
                              << cases << "\nesac\nexit 0\n";
        fs::permissions(script, fs::perms::owner_all);
        places_.systemctl = script.string();
    }
    // A reminder set up earlier, enabled: both units and the link that enabling makes.
    void EnabledUnits() {
        // The wants directory lies inside Units(), so this one call makes both.
        fs::create_directories(Units() / "timers.target.wants");
        std::ofstream(Units() / "dayleaf-remind.timer") << "old timer\n";
        std::ofstream(Units() / "dayleaf-remind.service") << "old service\n";
        // create_symlink throws if the link is already there. A caller must therefore start from
        // an empty config directory or from one whose units have been cleared.
        fs::create_symlink(Units() / "dayleaf-remind.timer", Wants());
    }
    fs::path Wants() const { return Units() / "timers.target.wants" / "dayleaf-remind.timer"; }
    // The link is tested with is_symlink because exists follows links: once the timer is deleted,
    // a link left behind would dangle and exists would report it as gone.
    bool AnyUnit() const {
        return fs::exists(Units() / "dayleaf-remind.timer") ||
               fs::exists(Units() / "dayleaf-remind.service") || fs::is_symlink(Wants());
    }
    // This is where systemd looks for a user's own units under the config home; the autostart
    // directory next to it is read by the desktop session at login.
    fs::path Units() const { return dir_ / "config" / "systemd" / "user"; }
    fs::path Autostart() const { return dir_ / "config" / "autostart" / "dayleaf-remind.desktop"; }
    fs::path dir_;
    ReminderPlaces places_;
};

}  // namespace

TEST_F(ReminderTest, ATimerWithSystemctl) {
    FakeSystemctl();
    std::string why;
    // The time is given in minutes after midnight: 7 * 60 + 5 is 425, which has to come out as
    // 07:05:00 in the timer, with both fields padded to two digits.
    ASSERT_TRUE(ScheduleReminder(places_, 7 * 60 + 5, &why)) << why;
    const std::string timer = Read(Units() / "dayleaf-remind.timer");
    // The newline on each side of the searched text proves that the key stands on a line of its
    // own and that nothing follows the value.
    EXPECT_NE(timer.find("\nOnCalendar=*-*-* 07:05:00\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("\nWantedBy=timers.target\n"), std::string::npos) << timer;
    const std::string service = Read(Units() / "dayleaf-remind.service");
    EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nExecStart=\"/opt/day leaf/dayleaf-cli\" remind\n"), std::string::npos)
        << service;
    EXPECT_FALSE(fs::exists(Autostart()));
    // The whole log is compared, so both the order and the absence of further calls are checked.
    // The manager is probed first, then reloaded so that it sees the new files, and only then can
    // it enable the timer by name.
    EXPECT_EQ(Read(dir_ / "calls"),
              "--user show-environment\n--user daemon-reload\n--user enable --now "
              "dayleaf-remind.timer\n");

    // Another time replaces the timer; clearing disables it and removes both files.
    ASSERT_TRUE(ScheduleReminder(places_, 23 * 60 + 59, &why)) << why;
    // 23 * 60 + 59 is 1439, the last minute of a day. The second call runs over the files of the
    // first, so this also shows that existing units are rewritten.
    EXPECT_NE(Read(Units() / "dayleaf-remind.timer").find("OnCalendar=*-*-* 23:59:00"),
              std::string::npos);
    // The fake systemctl appends to this file, so it is removed to leave only the calls made by
    // the clearing below.
    fs::remove(dir_ / "calls");
    // A time of -1 means no reminder and clears whatever was set.
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.timer"));
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.service"));
    // Disabling comes before the reload, while the manager still knows the timer and can stop it;
    // the reload then makes it forget the deleted units.
    EXPECT_EQ(Read(dir_ / "calls"),
              "--user show-environment\n--user disable --now dayleaf-remind.timer\n--user "
              "daemon-reload\n");
    // Nothing to clear: systemctl is not asked.
    fs::remove(dir_ / "calls");
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    // The fake creates this file on its first call, so its absence proves that not even the
    // show-environment probe was made.
    EXPECT_FALSE(fs::exists(dir_ / "calls"));
}

// A plan before the day ends, or with a last reminder, ticks each minute and asks remind --due;
// a time alone keeps its daily timer.
TEST_F(ReminderTest, APlanTiedToTheDayTicks) {
    FakeSystemctl();
    // A plan holds a time in minutes after midnight or -1, then the minutes before the day's end
    // or -1, then whether a last reminder follows. So {8 * 60, -1, true} is 08:00 plus a last one,
    // which needs the ticking timer, while the same plan with false gets the daily one.
    struct Case {
        ReminderPlan plan;
        const char* onCalendar;
        const char* exec;
    } cases[] = {
        {{-1, 30, true}, "OnCalendar=*-*-* *:*:00\n", " remind --due\n"},
        {{8 * 60, -1, true}, "OnCalendar=*-*-* *:*:00\n", " remind --due\n"},
        {{8 * 60, -1, false}, "OnCalendar=*-*-* 08:00:00\n", " remind\n"},
    };
    // The units are not cleared between cases, so each plan also has to replace the timer and
    // service of the one before it.
    for (const Case& c : cases) {
        std::string why;
        ASSERT_TRUE(ScheduleReminderPlan(places_, c.plan, &why)) << why;
        const std::string timer = Read(Units() / "dayleaf-remind.timer");
        EXPECT_NE(timer.find(c.onCalendar), std::string::npos) << timer;
        EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos) << timer;
        const std::string service = Read(Units() / "dayleaf-remind.service");
        // The expected text begins at the closing quote of the path and runs to the line's end.
        // Without the final newline, " remind" would also match " remind --due" and the daily case
        // would prove nothing.
        EXPECT_NE(service.find(std::string("dayleaf-cli\"") + c.exec), std::string::npos)
            << service;
        // The run's end leaves what the notification's click started.
        EXPECT_NE(service.find("\nKillMode=process\n"), std::string::npos) << service;
    }
    std::string why;
    // With neither a time nor a distance from the day's end, the wish for a last reminder doesn't
    // count, and the plan clears the units like a time of -1.
    ASSERT_TRUE(ScheduleReminderPlan(places_, ReminderPlan{-1, -1, true}, &why)) << why;
    EXPECT_FALSE(AnyUnit());
}

TEST_F(ReminderTest, AnAutostartEntryWithoutSystemctl) {
    std::string why;
    // places_.systemctl is still unset here, which stands for a machine without systemctl.
    ASSERT_TRUE(ScheduleReminder(places_, 6 * 60, &why)) << why;
    const std::string entry = Read(Autostart());
    // The group header has to be the very first line, so this checks the start of the text and not
    // just that the header occurs.
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/day leaf/dayleaf-cli\" remind\n"), std::string::npos)
        << entry;
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.timer"));
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    EXPECT_FALSE(fs::exists(Autostart()));
}

// Where systemctl is installed but no user manager answers (no user bus), the reminder is the
// entry at login, units left from before go, and clearing removes everything without asking it.
TEST_F(ReminderTest, WithoutAUserManagerTheEntryAtLoginIsWritten) {
    // The probe exits with 1 at once, which is taken to mean that no manager is there. A probe
    // that hangs is treated differently: AFailedStepLeavesTheUnitsAsTheyWere expects an error for
    // it and no autostart entry.
    FakeSystemctl("show-environment) echo 'Failed to connect to bus' >&2; exit 1;;");
    EnabledUnits();
    std::string why;
    ASSERT_TRUE(ScheduleReminder(places_, 7 * 60, &why)) << why;
    EXPECT_NE(Read(Autostart()).find("\nExec=\"/opt/day leaf/dayleaf-cli\" remind\n"),
              std::string::npos);
    EXPECT_FALSE(AnyUnit());
    // The probe is the only call, so the old units and their link were removed as plain files,
    // without a disable or a reload.
    EXPECT_EQ(Read(dir_ / "calls"), "--user show-environment\n");

    EnabledUnits();  // as if a session with a manager had set it up meanwhile
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    EXPECT_FALSE(fs::exists(Autostart()));
    EXPECT_FALSE(AnyUnit());
    EXPECT_FALSE(fs::exists(Units() / "timers.target.wants" / "dayleaf-remind.timer"));
}

// The real systemctl with no user bus to reach.
TEST_F(ReminderTest, TheRealSystemctlWithoutAUserBus) {
    // Only the path of systemctl is kept from the defaults. The config home and the program path
    // are replaced below so that the test never touches the reminder of the user who runs it.
    ReminderPlaces real = DefaultReminderPlaces();
    if (real.systemctl.empty()) GTEST_SKIP() << "no systemctl on the PATH";
    real.configHome = places_.configHome;
    real.cliPath = places_.cliPath;
    // systemctl can find the user bus through the address variable or through a socket in the
    // runtime directory. An empty private directory and an unset address close both ways.
    const fs::path run = dir_ / "run";
    fs::create_directories(run);
    fs::permissions(run, fs::perms::owner_all);
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    } saved[] = {{"XDG_RUNTIME_DIR", {}}, {"DBUS_SESSION_BUS_ADDRESS", {}}};
    for (Saved& v : saved) {
        // The value is copied because the pointer from getenv may no longer be valid after setenv.
        // A variable that was unset leaves the optional empty, so it can be unset again later
        // instead of being set to an empty string.
        if (const char* old = std::getenv(v.name)) v.value = old;
    }
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::string why;
    // The results are only stored here and are checked after the environment is back, so later
    // tests in this process get their variables whatever happens. The two file checks have to run
    // before the clearing call, which removes what they look for.
    const bool set = ScheduleReminder(real, 9 * 60, &why);
    const bool entry = fs::exists(Autostart());
    const bool units = AnyUnit();
    const bool cleared = ScheduleReminder(real, -1, &why);
    for (const Saved& v : saved) {
        if (v.value) {
            setenv(v.name, v.value->c_str(), 1);
        } else {
            unsetenv(v.name);
        }
    }
    EXPECT_TRUE(set) << why;
    EXPECT_TRUE(entry);
    EXPECT_FALSE(units);
    EXPECT_TRUE(cleared) << why;
    EXPECT_FALSE(fs::exists(Autostart()));
}

// A manager that answers but fails or hangs at a step: the step is named, the units are as
// they were before (none, or the earlier reminder's), and a hang is cut short.
TEST_F(ReminderTest, AFailedStepLeavesTheUnitsAsTheyWere) {
    // Each entry breaks one step in the order the steps run: probe, reload, enable. The shell
    // branch goes to FakeSystemctl, and the last text must appear in the error.
    struct Case {
        const char* name;
        const char* cases;
        const char* told;  // in *why
    } cases[] = {
        {"the manager hangs", "show-environment) sleep 30;;",
         "systemctl --user show-environment did not answer within 0.3 s"},
        {"reload fails", "daemon-reload) exit 1;;", "systemctl --user daemon-reload failed"},
        {"reload hangs", "daemon-reload) sleep 30;;", "daemon-reload did not answer"},
        {"enable fails", "enable) exit 1;;", "enable --now dayleaf-remind.timer failed"},
        {"enable hangs", "enable) sleep 30;;", "enable --now dayleaf-remind.timer did not answer"},
    };
    // 300 ms is the source of the "0.3 s" in the first expected message; changing one means
    // changing the other.
    places_.systemctlTimeoutMs = 300;
    for (const Case& c : cases) {
        // The earlier reminder matters because undoing then means restoring the old files and the
        // link, not just deleting the new ones.
        for (const bool earlier : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (earlier ? ", over an earlier reminder" : ""));
            fs::remove_all(dir_ / "config");
            if (earlier) EnabledUnits();
            FakeSystemctl(c.cases);
            std::string why;
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(ScheduleReminder(places_, 8 * 60, &why));
            // The fake sleeps for 30 seconds, so staying under 3 shows that a hanging call is cut
            // off and not waited for, while leaving room for several calls of 0.3 s each.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
            EXPECT_NE(why.find(c.told), std::string::npos) << why;
            // A manager that answered or hung is not taken as absent, so a failed step must not
            // fall back to the entry at login.
            EXPECT_FALSE(fs::exists(Autostart()));
            if (earlier) {
                // The exact old contents are compared, since new units left in place would also
                // exist under these names.
                EXPECT_EQ(Read(Units() / "dayleaf-remind.timer"), "old timer\n");
                EXPECT_EQ(Read(Units() / "dayleaf-remind.service"), "old service\n");
                EXPECT_TRUE(fs::is_symlink(Wants()));
            } else {
                EXPECT_FALSE(AnyUnit());
            }
        }
    }
    // The fake from the last case, where enable hangs, is still in place. Its error names only
    // dayleaf-remind.timer, so finding dayleaf-cli in the message shows that the empty program
    // path was the reason.
    places_.cliPath.clear();
    std::string why;
    EXPECT_FALSE(ScheduleReminder(places_, 8 * 60, &why));
    EXPECT_NE(why.find("dayleaf-cli"), std::string::npos) << why;
}

// Clearing removes what this program wrote whatever systemctl does, and tells what it did not.
TEST_F(ReminderTest, ClearingRemovesTheFilesWhateverSystemctlDoes) {
    // A probe that fails at once still counts as cleared, because without a manager there is
    // nothing to disable. A probe that hangs, or a disable or reload that fails, gives false,
    // although the files are gone in those cases too.
    struct Case {
        const char* cases;
        bool cleared;
        const char* told;
    } cases[] = {
        {"", true, ""},
        {"show-environment) exit 1;;", true, ""},
        {"show-environment) sleep 30;;", false, "show-environment did not answer"},
        {"disable) exit 1;;", false, "disable --now dayleaf-remind.timer failed"},
        {"disable) sleep 30;;", false, "disable --now dayleaf-remind.timer did not answer"},
        {"daemon-reload) exit 1;;", false, "daemon-reload failed"},
    };
    places_.systemctlTimeoutMs = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cases);
        fs::remove_all(dir_ / "config");
        EnabledUnits();
        // Both forms of the reminder are put in place, so one clearing has to remove the units and
        // the entry together.
        fs::create_directories(Autostart().parent_path());
        std::ofstream(Autostart()) << "[Desktop Entry]\n";
        FakeSystemctl(c.cases);
        std::string why;
        EXPECT_EQ(ScheduleReminder(places_, -1, &why), c.cleared) << why;
        // For the cases that expect no message the text is empty, and searching for an empty
        // string succeeds at position 0, so only the result and the files are checked there.
        EXPECT_NE(why.find(c.told), std::string::npos) << why;
        EXPECT_FALSE(AnyUnit());
        EXPECT_FALSE(fs::exists(Autostart()));
    }
}

// A path is one word of the unit's command line and of the entry's Exec, whatever it holds;
// a path systemd cannot run is refused, and a line break never starts another key.
TEST_F(ReminderTest, PathsAreQuotedForEachForm) {
    // In the unit a percent sign is doubled, since systemd reads a single one as a specifier: 100%
    // becomes 100%%. The entry is escaped twice, once for the quoted word and once for the desktop
    // file's string value, so one backslash in the path becomes four, and a quote or a dollar sign
    // gets two backslashes before it. A tab or a line break becomes a backslash and a letter.
    struct Case {
        const char* path;
        const char* execStart;  // the service's word; null: refused
        const char* exec;       // the desktop entry's word; null: refused
    } cases[] = {
        {"/usr/bin/dayleaf-cli", "\"/usr/bin/dayleaf-cli\"", "\"/usr/bin/dayleaf-cli\""},
        {"/home/a b/dayleaf-cli", "\"/home/a b/dayleaf-cli\"", "\"/home/a b/dayleaf-cli\""},
        {"/x/100%/dayleaf-cli", "\"/x/100%%/dayleaf-cli\"", nullptr},
        {"/x/\"q\"/dayleaf-cli", nullptr, "\"/x/\\\\\"q\\\\\"/dayleaf-cli\""},
        {"/x/$HOME/dayleaf-cli", "\"/x/$HOME/dayleaf-cli\"", "\"/x/\\\\$HOME/dayleaf-cli\""},
        {"/x/a\\b/dayleaf-cli", nullptr, "\"/x/a\\\\\\\\b/dayleaf-cli\""},
        {"/x/it's/dayleaf-cli", nullptr, "\"/x/it's/dayleaf-cli\""},
        {"/x/a\tb/dayleaf-cli", nullptr, "\"/x/a\\tb/dayleaf-cli\""},
        {"/x/a\nExecStart=/bin/b/dayleaf-cli", nullptr, "\"/x/a\\nExecStart=/bin/b/dayleaf-cli\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string service = ReminderServiceText(c.path);
        if (c.execStart) {
            EXPECT_NE(service.find(std::string("ExecStart=") + c.execStart + " remind\n"),
                      std::string::npos)
                << service;
        } else {
            // An empty text is how both functions report a path they refuse.
            EXPECT_EQ(service, "");
        }
        const std::string entry = ReminderAutostartText(c.path);
        if (c.exec) {
            EXPECT_NE(entry.find(std::string("\nExec=") + c.exec + " remind\n"), std::string::npos)
                << entry;
        } else {
            EXPECT_EQ(entry, "");
        }
        // In the last case the path's line break must come out as a backslash and an n. A real one
        // would start a line with ExecStart= and be found here.
        EXPECT_EQ(entry.find("\nExecStart="), std::string::npos) << entry;
    }
}

namespace {

// A program at `path` that writes the path it was started by and its arguments to `out`.
void Recorder(const fs::path& path, const fs::path& out) {
    // The parent is the oddly named folder under test, so it has to be made before the script can
    // be written.
    fs::create_directories(path.parent_path());
    // The script sees its own path as $0, so for a reminder the file should hold the path, a bar
    // and the word remind. The output path lies outside the odd folder, which is why plain single
    // quotes are enough for it.
    std::ofstream(path) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$*\" > '" << out.string() << "'\n";
    fs::permissions(path, fs::perms::owner_all);
}

// The check runs through the shell because command -v is a shell builtin; its exit status is 0
// only if the tool is found.
bool Have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

// Each odd path either is refused with a message naming it and nothing written, or systemd and
// a desktop's launcher read back exactly that path from what was written. systemd-analyze
// verify fails on a program it reads at another path (it is not there) and on one it refuses.
TEST_F(ReminderTest, WrittenPathsReadBackExactly) {
    // The two flags are independent: a percent sign is fine for systemd but not for an entry, and
    // a quote or a line break is the other way round. Control bytes such as \x07 and the lone byte
    // \xe9, which is not valid UTF-8, are refused by both, while the accented name in valid UTF-8
    // passes.
    struct Case {
        const char* folder;  // under dir_
        bool systemd;        // systemd can run it
        bool entry;          // a desktop entry can name it
    } cases[] = {
        {"plain", true, true},
        {"a b", true, true},
        {"100%", true, false},
        {"$HOME", true, true},
        {"${X}y", true, true},
        {"semi;colon", true, true},
        {"\xc3\xa9t\xc3\xa9", true, true},
        {"q\"q", false, true},
        {"it's", false, true},
        {"back\\slash", false, true},
        {"tab\there", false, true},
        {"line\nExecStart=x", false, true},
        {"bell\x07", false, false},
        {"del\x7f", false, false},
        {"latin\xe9", false, false},
    };
    // systemd-analyze that cannot verify a plain unit here (no manager to start in test mode)
    // counts as none.
    fs::create_directories(dir_ / "probe");
    std::ofstream(dir_ / "probe" / "probe.service")
        << "[Service]\nType=oneshot\nExecStart=/bin/sh -c true\n";
    // The probe unit is verified only if the tool exists. If verifying it fails, a failure on the
    // real units would say nothing about their paths, so the check is left out.
    const bool analyze =
        Have("systemd-analyze") &&
        std::system(("systemd-analyze verify --man=no '" +
                     (dir_ / "probe" / "probe.service").string() + "' >/dev/null 2>&1")
                        .c_str()) == 0;
    const bool gio = Have("gio");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove_all(dir_ / "config");
        // A file left by the case before would end the wait below too early and be compared with
        // the wrong path.
        fs::remove(dir_ / "out");
        const fs::path cli = dir_ / c.folder / "dayleaf-cli";
        Recorder(cli, dir_ / "out");
        places_.cliPath = cli.string();
        std::string why;

        // The fake is set up again in each round because the second half of the loop clears
        // places_.systemctl.
        FakeSystemctl();
        EXPECT_EQ(ScheduleReminder(places_, 6 * 60, &why), c.systemd) << why;
        if (!c.systemd) {
            EXPECT_NE(why.find(cli.string()), std::string::npos) << why;
            EXPECT_FALSE(AnyUnit());
        } else if (analyze) {
            // The unit files are under dir_/config and their names don't contain the odd folder,
            // so single quotes hold even in the case with an apostrophe.
            const std::string verify = "systemd-analyze verify --man=no '" +
                                       (Units() / "dayleaf-remind.timer").string() + "' '" +
                                       (Units() / "dayleaf-remind.service").string() + "' 2>&1";
            EXPECT_EQ(std::system(verify.c_str()), 0) << Read(Units() / "dayleaf-remind.service");
        }

        // The same path is now tried without systemctl, which leads to the autostart entry.
        places_.systemctl.clear();
        why.clear();
        EXPECT_EQ(ScheduleReminder(places_, 6 * 60, &why), c.entry) << why;
        if (!c.entry) {
            EXPECT_NE(why.find(cli.string()), std::string::npos) << why;
            EXPECT_FALSE(fs::exists(Autostart()));
        } else if (gio) {
            const std::string launch = "timeout 10 gio launch '" + Autostart().string() + "'";
            ASSERT_EQ(std::system(launch.c_str()), 0);
            // gio launch can return before the started program has run, so the file is polled for
            // up to 500 times 10 ms, or 5 seconds.
            for (int i = 0; i < 500 && !fs::exists(dir_ / "out"); ++i) usleep(10000);
            // The shell creates the file when it opens the redirection, before printf writes to
            // it. The short pause keeps the read from catching it empty.
            usleep(20000);
            EXPECT_EQ(Read(dir_ / "out"), cli.string() + "|remind") << Read(Autostart());
        }
    }
    // Missing tools don't fail or skip the test, since the checks on refusals and messages have
    // still run; this line keeps the reduced coverage visible.
    if (!analyze) std::printf("no working systemd-analyze: the units were not verified\n");
    if (!gio) std::printf("gio is not installed: the entries were not launched\n");
}

namespace {

// Sets TZ for one case and puts it back.
class ZoneForCase {
public:
    explicit ZoneForCase(const char* zone) {
        // The old value has to be copied before setenv replaces it. tzset then makes the C library
        // read the new zone.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Running in the destructor, the restore also happens when an ASSERT leaves the test in the
    // middle of a case.
    ~ZoneForCase() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would put TZ back a second time, possibly in the middle of a later case.
    ZoneForCase(const ZoneForCase&) = delete;
    ZoneForCase& operator=(const ZoneForCase&) = delete;

private:
    std::optional<std::string> old_;
};

// The result depends on the TZ in force, so this must be called while the case's ZoneForCase is
// alive. struct tm counts years from 1900 and months from 0, so March 2026 is 126 and 2.
int64_t LocalUnix(GregorianDate d, int hour, int minute) {
    struct tm t {};
    t.tm_year = d.year - 1900;
    t.tm_mon = d.month - 1;
    t.tm_mday = d.day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // -1 lets mktime find out from the zone whether summer time applies. A fixed value would put
    // the cases on one side of a clock change an hour off.
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

}  // namespace

// The next reminder under each rule, on both sides of a change of the clocks (Israel goes
// forward on 27 March 2026 and back on 25 October, New York on 8 March and 1 November;
// Reykjavík keeps one time all year, also on 29 March, when Europe changes), each
// moment's wall time in the zone it falls in, within a minute of the almanac's.
TEST(DayEndReminder, NextMomentUnderEachRule) {
    // Dates are written month, day, year. In the first case sunset is at 18:55, so 30 minutes
    // before it is 18:25. Asked again from 18:26, that moment has passed and the last reminder is
    // next, 10 minutes before sunset at 18:45; without a last one it is the next evening's 18:26,
    // as the sun sets a minute later.
    struct Case {
        const char* name;
        const char* zone;
        DayBegins rule;
        ReminderPlan plan;
        GregorianDate afterDay;
        int afterHour, afterMinute;
        ReminderKind kind;
        GregorianDate day;    // the lesson's civil day
        int hour, minute;     // the moment, local
        int onDayBefore = 0;  // 1: on the evening before the lesson's civil day
    } cases[] = {
        {"Jerusalem, 30 before sunset, after the clocks went forward (sunset 18:55)",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         {-1, 30, true},
         {3, 27, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 27, 2026},
         18,
         25},
        {"Jerusalem, the day before the change (sunset 17:55)",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         {-1, 30, true},
         {3, 26, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 26, 2026},
         17,
         25},
        {"Jerusalem, then the last one, 10 before sunset",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         {-1, 30, true},
         {3, 27, 2026},
         18,
         26,
         ReminderKind::Last,
         {3, 27, 2026},
         18,
         45},
        {"Jerusalem, without the last one: the next evening's",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         {-1, 30, false},
         {3, 27, 2026},
         18,
         26,
         ReminderKind::First,
         {3, 28, 2026},
         18,
         26},
        {"Jerusalem, three medium stars (19:25)",
         "Asia/Jerusalem",
         DayBegins::ThreeStars,
         {-1, 45, true},
         {3, 27, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 27, 2026},
         18,
         40},
        {"Jerusalem, an hour before midnight, then the last",
         "Asia/Jerusalem",
         DayBegins::Midnight,
         {-1, 60, true},
         {3, 26, 2026},
         23,
         5,
         ReminderKind::Last,
         {3, 26, 2026},
         23,
         50},
        {"Jerusalem, 20 before nightfall after the clocks went forward (19:32)",
         "Asia/Jerusalem",
         DayBegins::Nightfall,
         {-1, 20, true},
         {3, 27, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 27, 2026},
         19,
         12},
        {"Jerusalem, 20 before nightfall across the clocks going back (17:33)",
         "Asia/Jerusalem",
         DayBegins::Nightfall,
         {-1, 20, true},
         {10, 24, 2026},
         20,
         0,
         ReminderKind::First,
         {10, 25, 2026},
         17,
         13},
        {"Jerusalem, an hour before midnight on the day of 25 hours",
         "Asia/Jerusalem",
         DayBegins::Midnight,
         {-1, 60, true},
         {10, 25, 2026},
         0,
         30,
         ReminderKind::First,
         {10, 25, 2026},
         23,
         0},
        {"New York, 20 before sunset on the morning the clocks go forward (18:55 EDT)",
         "America/New_York",
         DayBegins::Sunset,
         {-1, 20, true},
         {3, 8, 2026},
         1,
         0,
         ReminderKind::First,
         {3, 8, 2026},
         18,
         35},
        {"New York, at nightfall itself: no last one after it (19:36)",
         "America/New_York",
         DayBegins::Nightfall,
         {-1, 0, true},
         {3, 7, 2026},
         20,
         0,
         ReminderKind::First,
         {3, 8, 2026},
         19,
         36},
        {"New York, at 21:00 by midnight on the short day",
         "America/New_York",
         DayBegins::Midnight,
         {21 * 60, -1, true},
         {3, 8, 2026},
         0,
         30,
         ReminderKind::First,
         {3, 8, 2026},
         21,
         0},
        {"New York, at 21:00, then the last before midnight",
         "America/New_York",
         DayBegins::Midnight,
         {21 * 60, -1, true},
         {3, 8, 2026},
         21,
         0,
         ReminderKind::Last,
         {3, 8, 2026},
         23,
         50},
        {"New York, at 21:00 past sunset belongs to the next day's lesson",
         "America/New_York",
         DayBegins::Sunset,
         {21 * 60, -1, false},
         {3, 8, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 9, 2026},
         21,
         0,
         1},
        {"New York, 90 before midnight across the clocks going back",
         "America/New_York",
         DayBegins::Midnight,
         {-1, 90, true},
         {11, 1, 2026},
         0,
         30,
         ReminderKind::First,
         {11, 1, 2026},
         22,
         30},
        {"New York, 30 before sunset after the clocks went back (16:52 EST)",
         "America/New_York",
         DayBegins::Sunset,
         {-1, 30, true},
         {10, 31, 2026},
         20,
         0,
         ReminderKind::First,
         {11, 1, 2026},
         16,
         22},
        {"Reykjavik, 45 before midnight while Europe moves its clocks",
         "Atlantic/Reykjavik",
         DayBegins::Midnight,
         {-1, 45, true},
         {3, 29, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 29, 2026},
         23,
         15},
        {"Reykjavik, 20 before sunset (20:10)",
         "Atlantic/Reykjavik",
         DayBegins::Sunset,
         {-1, 20, true},
         {3, 29, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 29, 2026},
         19,
         50},
        {"Reykjavik, the last one 10 before nightfall (21:24)",
         "Atlantic/Reykjavik",
         DayBegins::Nightfall,
         {-1, 30, true},
         {3, 29, 2026},
         21,
         0,
         ReminderKind::Last,
         {3, 29, 2026},
         21,
         14},
        {"Reykjavik, 15 before three medium stars (21:10)",
         "Atlantic/Reykjavik",
         DayBegins::ThreeStars,
         {-1, 15, true},
         {3, 29, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 29, 2026},
         20,
         55},
        {"Reykjavik, 30 before 72 minutes after sunset (21:22)",
         "Atlantic/Reykjavik",
         DayBegins::SunsetPlus72,
         {-1, 30, true},
         {3, 29, 2026},
         12,
         0,
         ReminderKind::First,
         {3, 29, 2026},
         20,
         52},
        {"Reykjavik at midsummer: no nightfall, so before midnight",
         "Atlantic/Reykjavik",
         DayBegins::Nightfall,
         {-1, 30, true},
         {6, 21, 2026},
         12,
         0,
         ReminderKind::First,
         {6, 21, 2026},
         23,
         30},
        {"Reykjavik at midsummer: sunset falls after midnight (00:04)",
         "Atlantic/Reykjavik",
         DayBegins::Sunset,
         {-1, 10, false},
         {6, 21, 2026},
         12,
         0,
         ReminderKind::First,
         {6, 21, 2026},
         23,
         54},
    };
    for (const Case& c : cases) {
        // The zone has to be set before ZoneDayPlace looks it up, and it stays in force for both
        // LocalUnix calls in this round.
        ZoneForCase zone(c.zone);
        const DayPlace place = ZoneDayPlace();
        ASSERT_TRUE(place.known) << c.name;
        // The answer is later than the given time, never equal to it: asked at exactly 21:00 with
        // a plan for 21:00, the case by midnight expects the last reminder at 23:50.
        const std::optional<ReminderMoment> m = NextReminderMoment(
            LocalUnix(c.afterDay, c.afterHour, c.afterMinute), c.plan, c.rule, place);
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->kind, c.kind) << c.name;
        EXPECT_EQ(m->day, c.day) << c.name;
        // For 21:00 in New York on 8 March, after sunset, the lesson's day is already 9 March. The
        // wanted time is therefore 21:00 on the 9th less 86400 seconds, which is right because no
        // clock change lies between those two evenings.
        const int64_t wanted = LocalUnix(c.day, c.hour, c.minute) - c.onDayBefore * 86400;
        // The listed times are whole minutes, so some tolerance is needed. 90 seconds still fails
        // a result that is two minutes off, and certainly one that misses a clock change by 3600.
        EXPECT_NEAR(static_cast<double>(m->unixSeconds), static_cast<double>(wanted), 90.0)
            << c.name;
    }
    // A plan with neither a time nor a distance from the day's end has no next moment, even though
    // it asks for a last reminder.
    EXPECT_FALSE(NextReminderMoment(0, ReminderPlan{-1, -1, true}, DayBegins::Sunset, {}));
}
