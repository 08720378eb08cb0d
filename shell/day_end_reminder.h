// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// When the reminders of a study day fall: at a time of day, or some minutes before the day ends
// under the day rule (midnight, or the evening's moment at the place), and a last one shortly
// before the end. Worked out from instants each time, so that sleep or a new time zone moves
// nothing that was decided before. Toolkit-free.
#pragma once
#ifndef DAYLEAF_SEES_SHELL
#error "shell/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <optional>

#include "calendar/day_rule.h"

struct ReminderPlan {
    int32_t at = -1;      // minutes after local midnight; -1: none
    int32_t before = -1;  // minutes before the day ends; -1: none (`at` then holds)
    bool last = true;     // and a last reminder kLastReminderLead minutes before the end
};

// The plan stored in gSettings.
ReminderPlan StoredReminderPlan();
bool HasReminder(const ReminderPlan& plan);

inline constexpr int32_t kLastReminderLead = 10;  // minutes

enum class ReminderKind : uint8_t { First, Last };

struct ReminderMoment {
    int64_t unixSeconds = 0;
    ReminderKind kind = ReminderKind::First;
    GregorianDate day;        // the civil day whose lesson it reminds of
    int64_t dayEndsUnix = 0;  // when that day ends under the rule
};

// The instant the study day of civil date `day` ends under `rule` at `place`: its evening's
// moment, or the local midnight after it when the rule is midnight or that evening does not come.
int64_t StudyDayEnd(GregorianDate day, DayBegins rule, const DayPlace& place);

// The first reminder moment strictly after `afterUnix`; std::nullopt without a plan.
std::optional<ReminderMoment> NextReminderMoment(int64_t afterUnix, const ReminderPlan& plan,
                                                 DayBegins rule, const DayPlace& place);
