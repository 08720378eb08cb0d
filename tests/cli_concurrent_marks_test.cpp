// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli mark as a separate program beside other saves of the same settings file: marks
// saved at the same moment all land, and a reader's save keeps a mark made while it ran.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "platform/app_loop.h"
#include "platform/clock.h"
#include "platform/hive_file.h"
#include "shell/settings.h"
#include "state/reader_state.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

class CliMarks : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/dayleaf-marks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "registry.reg").string();
        ResetReaderState();
        SetFixedLocalDate(GregorianDate{12, 18, 2026});
    }
    void TearDown() override {
        InstallRegistry(nullptr);
        SetFixedLocalDate(std::nullopt);
        ResetReaderState();
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Starts `dayleaf-cli mark DATE` on the test's file, as of 2026-12-18; gives its pid.
    pid_t StartMark(const std::string& date) {
        std::vector<std::string> env = {"DAYLEAF_REGISTRY=" + path_,
                                        "XDG_RUNTIME_DIR=" + dir_.string(),
                                        "TMPDIR=" + dir_.string(),
                                        "DAYLEAF_TODAY=2026-12-18",
                                        "TZ=UTC",
                                        "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = DAYLEAF_CLI, command = "mark", day = date;
        char* argv[] = {program.data(), command.data(), day.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, DAYLEAF_CLI, &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int Wait(pid_t pid) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    StudyProgress Stored() {
        HiveFileRegistry back(path_, HiveFileMode::ReadOnly, nullptr);
        InstallRegistry(&back);
        StudyProgress progress;
        LoadStudyProgress(&progress);
        InstallRegistry(nullptr);
        return progress;
    }

    fs::path dir_;
    std::string path_;
};

}  // namespace

TEST_F(CliMarks, MarksSavedAtOnceAllLand) {
    constexpr int kDays = 12;
    const FixedDay first = GregorianToFixed(12, 1, 2026);
    std::vector<pid_t> marks;
    for (int i = 0; i < kDays; ++i) {
        const GregorianDate d = FixedToGregorian(first + i);
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", d.year, d.month, d.day);
        marks.push_back(StartMark(date));
    }
    for (const pid_t pid : marks) EXPECT_EQ(Wait(pid), 0);
    const StudyProgress progress = Stored();
    for (int i = 0; i < kDays; ++i) EXPECT_TRUE(IsDayRead(progress, first + i)) << "day " << i;
}

// The reader cannot see a dayleaf-cli started with another runtime folder, which marks a day;
// the reader marks today and quits: both marks stay.
TEST_F(CliMarks, ReaderSaveKeepsADayMarkedWhileItRan) {
    HiveFileRegistry file(path_, HiveFileMode::ReadWrite, nullptr);
    InstallRegistry(&file);
    LoadSettings();
    SetCurrentDay(0, 0);
    ASSERT_EQ(Wait(StartMark("2026-12-10")), 0);
    const FixedDay today = GregorianToFixed(12, 18, 2026);
    ASSERT_TRUE(SetDayRead(&gReader.progress, today, true));
    SaveSettings();
    EXPECT_TRUE(QuitRequested());
    const StudyProgress progress = Stored();
    EXPECT_TRUE(IsDayRead(progress, GregorianToFixed(12, 10, 2026)));
    EXPECT_TRUE(IsDayRead(progress, today));
}
