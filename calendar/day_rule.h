// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Which civil day's lesson "today" is under the chosen rule: at midnight, or once the sun has
// set (or night has fallen) at the user's place, the next day's.
#pragma once
#ifndef DAYLEAF_SEES_CALENDAR
#error "calendar/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <optional>
#include <string>

#include "calendar/sun.h"
#include "platform/clock.h"
#include "settings/day_begins.h"

// The place the sun is reckoned at: the stored coordinates when both are there, else the
// principal city of the local time zone.
struct DayPlace {
    bool known = false;
    GeoPlace place;
    bool fromSettings = false;  // false: from the time zone
    std::string zone;           // the zone's name ("" when TZ, the link and the file name none)
    std::string zoneFrom;       // where the name was found: "TZ", "/etc/localtime", ...
    std::string zoneListed;     // the zone the tables list for it (a link's target)
    bool halfStored = false;    // one coordinate stored without the other (not used)
};

// From gSettings and the zone tables; the tables are read once per zone name.
DayPlace DayPlaceInUse();
// The time zone's city alone, whatever is stored.
DayPlace ZoneDayPlace();

// Why the rule fell back to midnight.
enum class DayRuleFallback : uint8_t {
    None,
    NoTime,        // the date is fixed: no time of day to compare with
    NoPlace,       // no coordinates stored and the zone names no city
    SunStaysUp,    // today the sun does not set (or does not get that low) at the place
    SunStaysDown,  // today the sun does not rise (or does not get up to that depression)
};

struct DayDecision {
    GregorianDate today;  // the civil day whose lesson is read
    DayBegins applied = DayBegins::Midnight;
    DayRuleFallback fallback = DayRuleFallback::None;
    // When today changes next, in local time; std::nullopt for a fixed date.
    std::optional<LocalTime> nextChange;
    DayBegins nextChangeBy = DayBegins::Midnight;  // what brings that change
    std::optional<double> nextChangeInstant;       // the sun's instant (seconds since 1970 UTC)
};

// What an evening rule counts: the sun sinking through `depression` degrees, then `minutesAfter`
// minutes more. Midnight has none (depression 0).
struct EveningRule {
    double depression = 0;
    int minutesAfter = 0;
};
EveningRule EveningRuleOf(DayBegins rule);

// Every rule that begins the day in the evening, in the order they are offered.
inline constexpr DayBegins kEveningRules[] = {
    DayBegins::Sunset,       DayBegins::Nightfall,    DayBegins::ThreeStars,
    DayBegins::SunsetPlus42, DayBegins::SunsetPlus50, DayBegins::SunsetPlus72,
};

// The rule's moment in words: "sunset", "nightfall", "nightfall by three medium stars",
// "42 minutes after sunset".
std::string DayRuleMomentText(DayBegins rule);

// The sun's moment for `rule` (one of kEveningRules) in the evening of `date` at `place`, in
// local time; std::nullopt when there is none that day.
std::optional<LocalTime> EveningMoment(GregorianDate date, GeoPlace place, DayBegins rule);
// The same as an instant, seconds since 1970 UTC.
std::optional<double> EveningInstant(GregorianDate date, GeoPlace place, DayBegins rule);

// Why `date` has no such moment at `place` ("the sun does not rise", ...); empty when it has.
std::string NoEveningText(GregorianDate date, GeoPlace place, DayBegins rule);

// The day at local time `now` (a running clock) under `rule` at `place`.
DayDecision DecideDay(LocalTime now, DayBegins rule, const DayPlace& place);

// The day now under gSettings' rule: the clock's date while midnight is the rule.
DayDecision DecideToday();

// Milliseconds until today (as DecideToday gives it) may change: at the next midnight or sun's
// moment, whichever comes first; std::nullopt while the date is fixed.
std::optional<int64_t> MillisecondsToNextToday();

// Texts for the terminal, Preferences and the date bar's tooltip (UTF-8).
// "31.780556° N, 35.223889° E"
std::string PlaceCoordinatesText(GeoPlace place);
// Where the place comes from: "the stored Latitude and Longitude" or "the principal city of the
// time zone Asia/Jerusalem (named by TZ)", or why there is none.
std::string PlaceSourceText(const DayPlace& place);
// Why the rule fell back to midnight; empty when it did not.
std::string FallbackText(DayRuleFallback fallback, DayBegins rule);
// "HH:MM", the time rounded to the minute.
std::string ClockText(LocalTime time);
// "The next day begins at sunset, 19:47." or with the date when it is not today's.
std::string NextChangeText(const DayDecision& decision, GregorianDate today);
// What the date bar's tooltip says: when the next day begins, and why at midnight when the
// rule fell back.
std::string DayChangeText();
