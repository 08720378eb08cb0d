// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder: a systemd user timer and service that run "dayleaf-cli remind" at a time
// of day, enabled through systemctl --user; where there is no systemctl or no user manager to
// reach, an XDG autostart entry that reminds at login instead. Clearing the reminder removes
// them. Toolkit-free.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>

// Where the reminder's files go and what runs.
struct ReminderPlaces {
    std::string configHome;         // $XDG_CONFIG_HOME, or ~/.config
    std::string cliPath;            // absolute path of dayleaf-cli
    std::string systemctl;          // absolute path of systemctl; empty: none (the autostart entry)
    int systemctlTimeoutMs = 5000;  // how long one systemctl call may take before it is stopped
    // In a chroot, where systemd's systemctl answers but ignores what it is told, so no timer
    // would ever run and only the entry at login serves.
    bool inChroot = false;
};

inline constexpr char kReminderUnit[] = "dayleaf-remind";

// The places of this user and this installation: dayleaf-cli beside the running program, else
// on the PATH; systemctl on the PATH. cliPath is empty when no dayleaf-cli can be found.
ReminderPlaces DefaultReminderPlaces();

// Why systemd cannot run a program at that path (a control character, a quote, a backslash,
// bytes that are not UTF-8), or empty when it can. Likewise for a desktop entry's Exec key,
// which takes tabs and line breaks but no other control character, and no %.
std::string SystemdPathTrouble(const std::string& path);
std::string AutostartPathTrouble(const std::string& path);

// The files' texts. minute: minutes after midnight (0-1439). The service and the entry are
// empty for a path that their trouble check refuses.
std::string ReminderTimerText(int32_t minute);
std::string ReminderServiceText(const std::string& cliPath);
// A reminder tied to the day's end, or with a last one, is worked out afresh at each minute:
// the timer ticks every minute (and after a sleep) and the service runs "remind --due".
std::string ReminderTickTimerText();
std::string ReminderDueServiceText(const std::string& cliPath);
std::string ReminderAutostartText(const std::string& cliPath);

// Writes (minute 0-1439) or removes (kNoReminder) the reminder. With a user manager that
// systemctl reaches: the timer and the service under configHome/systemd/user, then
// daemon-reload and enable --now; when a step fails, the units are put back as they were.
// Otherwise configHome/autostart/dayleaf-remind.desktop, and units left from before are
// removed. Clearing removes the units (disabled first when the manager answers), the link that
// enabling made, and the entry. False with *why when the path is refused, a file could not be
// written or removed, or systemctl failed or did not answer in time.
bool ScheduleReminder(const ReminderPlaces& places, int32_t minute, std::string* why);
// The same for a whole plan: at a time alone as above; before the day ends or with a last
// reminder, the ticking timer and "remind --due".
struct ReminderPlan;
bool ScheduleReminderPlan(const ReminderPlaces& places, const ReminderPlan& plan, std::string* why);
