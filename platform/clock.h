// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The local date and time. The system clock can be overridden with DAYLEAF_TODAY=YYYY-MM-DD (a
// day that does not end) or DAYLEAF_TODAY=YYYY-MM-DDTHH:MM[:SS] (a local time from which the
// clock runs on in real time), for previews and tests; tests can also fix the date or start the
// clock at a time of their own.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/types.h"

inline constexpr int64_t kMsPerDay = 86'400'000;

struct LocalTime {
    GregorianDate date;
    int64_t msOfDay = 0;  // milliseconds since local midnight
    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Today's local date: the fixed test date if one is set, else the test's running clock, else
// DAYLEAF_TODAY when it names a real date or time, else the system clock. A DAYLEAF_TODAY that is
// neither is reported once on standard error and ignored.
GregorianDate ReadLocalDate();

// What the clock says now. `timeKnown` is false while the date is fixed (a test's date, or
// DAYLEAF_TODAY naming a day only): then `now.msOfDay` is 0 and means nothing. `unixMs` is the
// instant (milliseconds since 1970 UTC) when the reading comes from the system clock.
struct ClockReading {
    LocalTime now;
    bool timeKnown = false;
    std::optional<int64_t> unixMs;
};
ClockReading ReadLocalClock();

// The local date and time of an instant (seconds since 1970 UTC) under the process's time zone
// (TZ, else the system's), with its daylight-saving rules.
LocalTime LocalTimeAtInstant(int64_t unixSeconds);

// Milliseconds until the date ReadLocalDate gives changes; std::nullopt while the date is fixed
// (a test's date, or DAYLEAF_TODAY naming a day only), when it never changes.
std::optional<int64_t> MillisecondsToNextDay();

// Fixes today for tests; std::nullopt goes back to the environment and the system clock.
void SetFixedLocalDate(std::optional<GregorianDate> date);
// Starts the clock at `start` for tests, running on in real time from this call; std::nullopt
// goes back to the environment and the system clock.
void SetLocalClockStart(std::optional<LocalTime> start);

// Back to the clock of a fresh start: no fixed date, no test clock, DAYLEAF_TODAY read anew.
void ResetLocalClock();

// Parses "YYYY-MM-DD" (years 1-9999, a real day of the proleptic Gregorian calendar).
std::optional<GregorianDate> ParseCivilDate(std::string_view text);
// Parses "YYYY-MM-DDTHH:MM" or "YYYY-MM-DDTHH:MM:SS" (hours 0-23, minutes and seconds 0-59).
std::optional<LocalTime> ParseLocalTime(std::string_view text);
// The time `ms` milliseconds (at least 0) after `from`, across as many midnights as it takes.
LocalTime AddMilliseconds(LocalTime from, int64_t ms);
