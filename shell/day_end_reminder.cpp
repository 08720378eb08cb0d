// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reminder's moments over the day rule.
#include "shell/day_end_reminder.h"

#include <time.h>

#include <cmath>
#include <ctime>

#include "calendar/hebrew_calendar.h"
#include "settings/settings_model.h"

namespace {

GregorianDate AddDays(GregorianDate date, int32_t days) {
    return FixedToGregorian(GregorianToFixed(date.month, date.day, date.year) + days);
}

// The local instant of a wall time; in a gap of daylight-saving time the instant after it.
int64_t LocalInstant(GregorianDate date, int32_t minute) {
    struct tm t {};
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    t.tm_hour = minute / 60;
    t.tm_min = minute % 60;
    t.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&t));
}

}  // namespace

ReminderPlan StoredReminderPlan() {
    ReminderPlan plan;
    plan.at = gSettings.remindAt;
    plan.before = gSettings.remindBefore;
    plan.last = gSettings.remindLast;
    return plan;
}

bool HasReminder(const ReminderPlan& plan) { return plan.at >= 0 || plan.before >= 0; }

int64_t StudyDayEnd(GregorianDate day, DayBegins rule, const DayPlace& place) {
    if (rule != DayBegins::Midnight && place.known) {
        if (const std::optional<double> at = EveningInstant(day, place.place, rule)) {
            return static_cast<int64_t>(std::floor(*at));
        }
    }
    return LocalInstant(AddDays(day, 1), 0);
}

std::optional<ReminderMoment> NextReminderMoment(int64_t afterUnix, const ReminderPlan& plan,
                                                 DayBegins rule, const DayPlace& place) {
    if (!HasReminder(plan)) return std::nullopt;
    // The study day at that instant, and the two after it: each day's moments lie before its
    // end, so one of them holds the next.
    const GregorianDate civil = LocalTimeAtInstant(afterUnix).date;
    std::optional<ReminderMoment> best;
    for (int32_t k = -1; k <= 2; ++k) {
        const GregorianDate day = AddDays(civil, k);
        const int64_t end = StudyDayEnd(day, rule, place);
        const int64_t start = StudyDayEnd(AddDays(day, -1), rule, place);
        std::optional<int64_t> first;
        if (plan.before >= 0) {
            first = end - int64_t{plan.before} * 60;
        } else {
            // A time of day on the civil date, or under an evening rule on the evening before,
            // whichever falls inside the study day (a time past sunset is the next day's).
            for (const GregorianDate civilDay : {day, AddDays(day, -1)}) {
                const int64_t at = LocalInstant(civilDay, plan.at);
                if (at >= start && at < end) {
                    first = at;
                    break;
                }
            }
        }
        const auto offer = [&](int64_t when, ReminderKind kind) {
            if (when <= afterUnix || when < start) return;
            if (!best || when < best->unixSeconds) best = ReminderMoment{when, kind, day, end};
        };
        if (first) offer(*first, ReminderKind::First);
        const int64_t last = end - int64_t{kLastReminderLead} * 60;
        // The last one only after the first, so that it is a second reminder.
        if (plan.last && (!first || *first < last)) offer(last, ReminderKind::Last);
    }
    return best;
}
