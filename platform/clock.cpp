// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Local date and time from the system clock, the DAYLEAF_TODAY override or a test's clock.
#include "platform/clock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {
std::optional<GregorianDate> gFixed;

// A clock that runs from `start`, counted on the boot-time clock, which goes on while the machine
// sleeps, as the wall clock does.
struct RunningClock {
    LocalTime start;
    int64_t startedAtMs = 0;
};
std::optional<RunningClock> gTestClock;
std::optional<RunningClock> gEnvClock;  // started at the first read of a DAYLEAF_TODAY time
std::string gEnvClockText;              // the value it was started from
bool gReportedBadEnv = false;

bool IsCivilLeap(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int64_t BootTimeMs() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// Days since 1970-01-01 of a civil date, and back (the era arithmetic of the proleptic
// Gregorian calendar; the clock may not reach the calendar code above it).
int64_t DaysFromCivil(GregorianDate d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down: y = -1
    // gives era -1, not 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t m = d.month;
    // Days since 1 March. For 1 May, the month term is 2 and (153 * 2 + 2) / 5 = 61, the 31 days
    // of March and 30 of April.
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

GregorianDate CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. On an era's last day, 146096, this gives
    // (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Reverses the month term of DaysFromCivil: day 61 gives (305 + 2) / 153 = 2, which is May,
    // and the next line makes it the 1st.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return GregorianDate{static_cast<int32_t>(month), static_cast<int32_t>(day),
                         static_cast<int32_t>(year)};
}

LocalTime Now(const RunningClock& clock) {
    return AddMilliseconds(clock.start, BootTimeMs() - clock.startedAtMs);
}

// The override of the environment: a running clock, a fixed date, or nothing (then the system).
struct EnvOverride {
    const RunningClock* clock = nullptr;
    std::optional<GregorianDate> date;
};

// The variable is read anew at each call, so a changed value takes effect at once.
EnvOverride ReadEnvOverride() {
    EnvOverride o;
    const char* env = std::getenv("DAYLEAF_TODAY");
    if (!env || !*env) return o;
    // The same text keeps the clock already running; starting it again at each read would hold the
    // time at its start.
    if (gEnvClock && gEnvClockText == env) {
        o.clock = &*gEnvClock;
        return o;
    }
    gEnvClock.reset();
    if (auto date = ParseCivilDate(env)) {
        o.date = date;
    } else if (auto time = ParseLocalTime(env)) {
        gEnvClock = RunningClock{*time, BootTimeMs()};
        gEnvClockText = env;
        o.clock = &*gEnvClock;
    } else if (!gReportedBadEnv) {
        gReportedBadEnv = true;
        std::fprintf(stderr,
                     "dayleaf: DAYLEAF_TODAY=\"%s\" is not a date of the form YYYY-MM-DD or a "
                     "time of the form YYYY-MM-DDTHH:MM[:SS]; using the system clock\n",
                     env);
    }
    return o;
}

// Does not check the length: the caller must have made sure that `text` reaches to at + count.
bool ParseDigits(std::string_view text, size_t at, size_t count, int32_t* value) {
    *value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}
}  // namespace

std::optional<GregorianDate> ParseCivilDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int32_t year = 0, month = 0, day = 0;
    if (!ParseDigits(text, 0, 4, &year) || !ParseDigits(text, 5, 2, &month) ||
        !ParseDigits(text, 8, 2, &day)) {
        return std::nullopt;
    }
    static constexpr int32_t kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    // February gets its 29th day here, so 2024-02-29 passes and 2023-02-29 does not.
    const int32_t length = kLengths[month - 1] + (month == 2 && IsCivilLeap(year) ? 1 : 0);
    if (day > length) return std::nullopt;
    return GregorianDate{month, day, year};
}

std::optional<LocalTime> ParseLocalTime(std::string_view text) {
    // The two lengths are the forms without and with seconds; testing them first makes the fixed
    // positions below valid to read.
    if ((text.size() != 16 && text.size() != 19) || text[10] != 'T' || text[13] != ':') {
        return std::nullopt;
    }
    const auto date = ParseCivilDate(text.substr(0, 10));
    int32_t hour = 0, minute = 0, second = 0;
    if (!date || !ParseDigits(text, 11, 2, &hour) || !ParseDigits(text, 14, 2, &minute)) {
        return std::nullopt;
    }
    if (text.size() == 19 && (text[16] != ':' || !ParseDigits(text, 17, 2, &second))) {
        return std::nullopt;
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    // The int64_t factor widens the product: 07:05 is 25,500 s, so 25,500,000 ms.
    return LocalTime{*date, ((hour * 60 + minute) * 60 + second) * int64_t{1000}};
}

LocalTime AddMilliseconds(LocalTime from, int64_t ms) {
    // A negative `ms` counts as 0. From 23:59:59 (86,399,000), adding 2,000 makes 86,401,000,
    // which is one day further and 1,000 ms into it.
    const int64_t total = from.msOfDay + (ms > 0 ? ms : 0);
    return LocalTime{CivilFromDays(DaysFromCivil(from.date) + total / kMsPerDay),
                     total % kMsPerDay};
}

void SetFixedLocalDate(std::optional<GregorianDate> date) { gFixed = date; }

void ResetLocalClock() {
    gFixed.reset();
    gTestClock.reset();
    gEnvClock.reset();
    gEnvClockText.clear();
    gReportedBadEnv = false;
}

// A date set with SetFixedLocalDate still takes precedence over this clock.
void SetLocalClockStart(std::optional<LocalTime> start) {
    gTestClock.reset();
    if (start) gTestClock = RunningClock{*start, BootTimeMs()};
}

// MillisecondsToNextDay picks its source in the same order; the two must stay alike, or the wait
// would belong to a different clock than the date.
ClockReading ReadLocalClock() {
    if (gFixed) return ClockReading{LocalTime{*gFixed, 0}, false, std::nullopt};
    if (gTestClock) return ClockReading{Now(*gTestClock), true, std::nullopt};
    const EnvOverride env = ReadEnvOverride();
    if (env.clock) return ClockReading{Now(*env.clock), true, std::nullopt};
    if (env.date) return ClockReading{LocalTime{*env.date, 0}, false, std::nullopt};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t unixMs = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
    LocalTime now = LocalTimeAtInstant(ts.tv_sec);
    // LocalTimeAtInstant works in whole seconds, so the fraction is added here. Both it and unixMs
    // come from the one reading above and name the same instant.
    now.msOfDay += ts.tv_nsec / 1'000'000;
    return ClockReading{now, true, unixMs};
}

LocalTime LocalTimeAtInstant(int64_t unixSeconds) {
    const std::time_t at = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&at, &local);
    // tm_mon counts from 0 and tm_year from 1900.
    return LocalTime{GregorianDate{local.tm_mon + 1, local.tm_mday, local.tm_year + 1900},
                     ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000}};
}

GregorianDate ReadLocalDate() { return ReadLocalClock().now.date; }

std::optional<int64_t> MillisecondsToNextDay() {
    if (gFixed) return std::nullopt;
    // msOfDay is below kMsPerDay, so the wait is at least 1 ms.
    if (gTestClock) return kMsPerDay - Now(*gTestClock).msOfDay;
    const EnvOverride env = ReadEnvOverride();
    if (env.clock) return kMsPerDay - Now(*env.clock).msOfDay;
    if (env.date) return std::nullopt;
    // The next local midnight as the time zone has it, so that a day of 23 or 25 hours ends
    // when its date does.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    // May give a day such as 32 January, which mktime carries into the next month.
    local.tm_mday += 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime find out whether daylight saving holds at that midnight instead of assuming what
    // holds now.
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    // The fraction is cut to whole milliseconds before it is subtracted, so the wait ends at or
    // just after midnight, not before it.
    const int64_t ms = (static_cast<int64_t>(midnight) - ts.tv_sec) * 1000 - ts.tv_nsec / 1'000'000;
    // Keeps the wait positive, also when mktime fails and gives -1.
    return ms > 0 ? ms : 1;
}
