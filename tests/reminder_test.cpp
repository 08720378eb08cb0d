// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder's files: the systemd timer and service enabled through a stand-in
// systemctl, the autostart entry where there is none, their removal, and paths that need quoting.
#include "shell/reminder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the reminder's scheduling against a config folder under the temporary directory and reads
// back the files and calls it leaves. FakeSystemctl installs a script that logs its arguments, and
// a test that skips it gets the autostart entry instead of the systemd units. The path tests call
// the text builders directly and touch no files. The call log grows by appending, so a test
// deletes it before the step whose calls it wants to see alone.
std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ReminderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. The folder is removed
        // first because an old call log from a run with the same id would be appended to.
        dir_ = fs::temp_directory_path() / ("dayleaf-reminder-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        places_.configHome = (dir_ / "config").string();
        // The space makes the ExecStart and Exec checks fail if the path is written without
        // quotes.
        places_.cliPath = "/opt/day leaf/dayleaf-cli";
    }
    void TearDown() override { fs::remove_all(dir_); }
    // A systemctl that writes down its arguments, one call a line, and exits with `status`.
    void FakeSystemctl(int status) {
        const fs::path script = dir_ / "bin" / "systemctl";
        // The stream is a temporary, so the script is flushed and closed at the end of this
        // statement, before it can be run. The arguments are logged ahead of the exit, so a
        // failing call leaves its line too.
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> " << (dir_ / "calls").string()
                              << "\nexit " << status << "\n";
        fs::permissions(script, fs::perms::owner_all);
        places_.systemctl = script.string();
    }
    fs::path Units() const { return dir_ / "config" / "systemd" / "user"; }
    fs::path Autostart() const { return dir_ / "config" / "autostart" / "dayleaf-remind.desktop"; }
    fs::path dir_;
    ReminderPlaces places_;
};

}  // namespace

TEST_F(ReminderTest, ATimerWithSystemctl) {
    FakeSystemctl(0);
    std::string why;
    // The time is in minutes after midnight: 7 * 60 + 5 = 425 has to come out as 07:05:00, with
    // the hour padded.
    ASSERT_TRUE(ScheduleReminder(places_, 7 * 60 + 5, &why)) << why;
    const std::string timer = Read(Units() / "dayleaf-remind.timer");
    EXPECT_NE(timer.find("\nOnCalendar=*-*-* 07:05:00\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("\nPersistent=true\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("\nWantedBy=timers.target\n"), std::string::npos) << timer;
    const std::string service = Read(Units() / "dayleaf-remind.service");
    EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos) << service;
    EXPECT_NE(service.find("\nExecStart=\"/opt/day leaf/dayleaf-cli\" remind\n"), std::string::npos)
        << service;
    EXPECT_FALSE(fs::exists(Autostart()));
    // The order matters: systemd has to reread its units before it can enable a timer that was
    // just written.
    EXPECT_EQ(Read(dir_ / "calls"),
              "--user daemon-reload\n--user enable --now dayleaf-remind.timer\n");

    // Another time replaces the timer; clearing disables it and removes both files.
    ASSERT_TRUE(ScheduleReminder(places_, 23 * 60 + 59, &why)) << why;
    EXPECT_NE(Read(Units() / "dayleaf-remind.timer").find("OnCalendar=*-*-* 23:59:00"),
              std::string::npos);
    fs::remove(dir_ / "calls");
    // A negative time means no reminder. The timer is disabled before the reload, while systemd
    // still knows the unit.
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.timer"));
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.service"));
    EXPECT_EQ(Read(dir_ / "calls"),
              "--user disable --now dayleaf-remind.timer\n--user daemon-reload\n");
    // Nothing to clear: systemctl is not asked.
    fs::remove(dir_ / "calls");
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    // Only the script creates this file, so its absence proves that no call was made.
    EXPECT_FALSE(fs::exists(dir_ / "calls"));
}

TEST_F(ReminderTest, AFailingSystemctlIsTold) {
    FakeSystemctl(1);
    std::string why;
    EXPECT_FALSE(ScheduleReminder(places_, 8 * 60, &why));
    EXPECT_NE(why.find("systemctl"), std::string::npos) << why;
    // The script still exits with 1, but now there is no program to run either. The message has to
    // name dayleaf-cli, and clearing `why` keeps the earlier text from passing the check.
    places_.cliPath.clear();
    why.clear();
    EXPECT_FALSE(ScheduleReminder(places_, 8 * 60, &why));
    EXPECT_NE(why.find("dayleaf-cli"), std::string::npos) << why;
}

TEST_F(ReminderTest, AnAutostartEntryWithoutSystemctl) {
    std::string why;
    ASSERT_TRUE(ScheduleReminder(places_, 6 * 60, &why)) << why;
    const std::string entry = Read(Autostart());
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\n")) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=\"/opt/day leaf/dayleaf-cli\" remind\n"), std::string::npos)
        << entry;
    EXPECT_FALSE(fs::exists(Units() / "dayleaf-remind.timer"));
    ASSERT_TRUE(ScheduleReminder(places_, -1, &why)) << why;
    EXPECT_FALSE(fs::exists(Autostart()));
}

// A path is one word of the unit's command line and of the entry's Exec, whatever it holds.
TEST_F(ReminderTest, PathsAreQuotedForEachForm) {
    // The two forms escape differently. For one backslash in the path the service holds two, while
    // the desktop entry holds four: one doubling for the quoted Exec argument and another for the
    // entry's string value. A dollar sign is doubled in the service but gets two backslashes
    // before it in the entry. The literals here add C++ escaping on top.
    struct Case {
        const char* path;
        const char* execStart;  // the service's word
        const char* exec;       // the desktop entry's word
    } cases[] = {
        {"/usr/bin/dayleaf-cli", "\"/usr/bin/dayleaf-cli\"", "\"/usr/bin/dayleaf-cli\""},
        {"/home/a b/dayleaf-cli", "\"/home/a b/dayleaf-cli\"", "\"/home/a b/dayleaf-cli\""},
        {"/x/100%/dayleaf-cli", "\"/x/100%%/dayleaf-cli\"", "\"/x/100%%/dayleaf-cli\""},
        {"/x/\"q\"/dayleaf-cli", "\"/x/\\\"q\\\"/dayleaf-cli\"",
         "\"/x/\\\\\"q\\\\\"/dayleaf-cli\""},
        {"/x/$HOME/dayleaf-cli", "\"/x/$$HOME/dayleaf-cli\"", "\"/x/\\\\$HOME/dayleaf-cli\""},
        {"/x/a\\b/dayleaf-cli", "\"/x/a\\\\b/dayleaf-cli\"", "\"/x/a\\\\\\\\b/dayleaf-cli\""},
    };
    for (const Case& c : cases) {
        EXPECT_NE(
            ReminderServiceText(c.path).find(std::string("ExecStart=") + c.execStart + " remind\n"),
            std::string::npos)
            << c.path << "\n"
            << ReminderServiceText(c.path);
        EXPECT_NE(ReminderAutostartText(c.path).find(std::string("Exec=") + c.exec + " remind\n"),
                  std::string::npos)
            << c.path << "\n"
            << ReminderAutostartText(c.path);
    }
}
