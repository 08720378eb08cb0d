// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder: a systemd user timer and service that run "dayleaf-cli remind" at a time
// of day, enabled through systemctl --user; where there is no systemctl, an XDG autostart entry
// that reminds at login instead. Clearing the reminder removes them. Toolkit-free.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>

// Where the reminder's files go and what runs.
struct ReminderPlaces {
    std::string configHome;  // $XDG_CONFIG_HOME, or ~/.config
    std::string cliPath;     // absolute path of dayleaf-cli
    std::string systemctl;   // absolute path of systemctl; empty: none (the autostart entry)
};

inline constexpr char kReminderUnit[] = "dayleaf-remind";

// The places of this user and this installation: dayleaf-cli beside the running program, else
// on the PATH; systemctl on the PATH. cliPath is empty when no dayleaf-cli can be found.
ReminderPlaces DefaultReminderPlaces();

// The files' texts. minute: minutes after midnight (0-1439).
std::string ReminderTimerText(int32_t minute);
std::string ReminderServiceText(const std::string& cliPath);
std::string ReminderAutostartText(const std::string& cliPath);

// Writes (minute 0-1439) or removes (kNoReminder) the reminder. With systemctl: the timer and
// the service under configHome/systemd/user, then daemon-reload and enable --now (disable --now
// before removing them); without: configHome/autostart/dayleaf-remind.desktop. False with *why
// when a file could not be written or removed or systemctl failed; what was done stays.
bool ScheduleReminder(const ReminderPlaces& places, int32_t minute, std::string* why);
