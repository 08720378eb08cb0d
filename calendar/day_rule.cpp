// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The day rule over the clock, the sun and the place.
#include "calendar/day_rule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "calendar/hebrew_calendar.h"
#include "platform/time_zone.h"
#include "platform/translation.h"
#include "settings/settings_model.h"

namespace {

// Goes through the fixed day number, so month and year ends need no care: one day after 31
// December is 1 January of the next year. Negative counts step back, as DecideDay does for
// yesterday.
GregorianDate AddDays(GregorianDate date, int32_t days) {
    return FixedToGregorian(GregorianToFixed(date.month, date.day, date.year) + days);
}

// Milliseconds from `a` to `b` on the local clock's face.
int64_t WallDifference(LocalTime a, LocalTime b) {
    // The whole days are counted first, so the two times may lie on different dates: from 23:00 to
    // 01:00 the next day is 86,400,000 + 3,600,000 - 82,800,000 = 7,200,000 ms, two hours. The
    // result is negative when b is earlier.
    const int64_t days = GregorianToFixed(b.date.month, b.date.day, b.date.year) -
                         GregorianToFixed(a.date.month, a.date.day, a.date.year);
    return days * kMsPerDay + b.msOfDay - a.msOfDay;
}

// Strict: equal times are not before each other, so at the very moment of an evening DecideDay
// already counts the new day.
bool Before(LocalTime a, LocalTime b) { return WallDifference(a, b) > 0; }

// One evening in both forms: `local` is compared with the clock and shown, `instant` (seconds
// since 1970 UTC) is for waiting, since a change of daylight-saving time does not shift it.
struct Moment {
    LocalTime local;
    double instant = 0;
};

double Depression(DayBegins rule) { return EveningRuleOf(rule).depression; }

// Empty whenever EveningInstant is: for Midnight, and for a date on which the sun does not pass
// the rule's depression. The local time is cut to the whole second, while the instant keeps its
// fraction.
std::optional<Moment> Evening(GregorianDate date, GeoPlace place, DayBegins rule) {
    const std::optional<double> at = EveningInstant(date, place, rule);
    if (!at) return std::nullopt;
    return Moment{LocalTimeAtInstant(static_cast<int64_t>(std::floor(*at))), *at};
}

// "8.5°", "7.083°"
std::string DegreesText(double degrees) {
    char text[24];
    std::snprintf(text, sizeof text, "%g\u00B0", degrees);
    return text;
}

// The depressions that are darkness rather than sunset, of which the texts speak.
bool BelowSunset(DayBegins rule) { return Depression(rule) > kSunsetDepression; }

}  // namespace

// The one table the other functions take their numbers from. A depression of 0 marks a rule
// without an evening; the return after the switch gives the same for a value outside the
// enumeration.
EveningRule EveningRuleOf(DayBegins rule) {
    switch (rule) {
        case DayBegins::Midnight: return {};
        case DayBegins::Sunset: return {kSunsetDepression, 0};
        case DayBegins::Nightfall: return {kNightfallDepression, 0};
        case DayBegins::ThreeStars: return {kThreeStarsDepression, 0};
        case DayBegins::SunsetPlus42: return {kSunsetDepression, 42};
        case DayBegins::SunsetPlus50: return {kSunsetDepression, 50};
        case DayBegins::SunsetPlus72: return {kSunsetDepression, 72};
    }
    return {};
}

std::string DayRuleMomentText(DayBegins rule) {
    const EveningRule r = EveningRuleOf(rule);
    // Tested before the switch, so the sunset-plus rules are worded from their minutes and need no
    // case of their own below.
    if (r.minutesAfter > 0)
        return Fill8(Tr8("%1 minutes after sunset"), {std::to_string(r.minutesAfter)});
    switch (rule) {
        case DayBegins::Midnight: return Tr8("midnight");
        case DayBegins::Sunset: return Tr8("sunset");
        case DayBegins::Nightfall: return Tr8("nightfall");
        case DayBegins::ThreeStars: return Tr8("nightfall by three medium stars");
        default: return {};
    }
}

std::optional<double> EveningInstant(GregorianDate date, GeoPlace place, DayBegins rule) {
    const EveningRule r = EveningRuleOf(rule);
    // Midnight stops here, before the sun is asked for a depression of 0.
    if (r.depression <= 0) return std::nullopt;
    const std::optional<double> at = EveningSunInstant(date, place, r.depression);
    if (!at) return std::nullopt;
    // The minutes are added to the instant of sunset in seconds, 42 becoming 2520, so they are
    // elapsed time and not clock-face time.
    return *at + r.minutesAfter * 60.0;
}

std::optional<LocalTime> EveningMoment(GregorianDate date, GeoPlace place, DayBegins rule) {
    const std::optional<Moment> m = Evening(date, place, rule);
    if (!m) return std::nullopt;
    return m->local;
}

std::string NoEveningText(GregorianDate date, GeoPlace place, DayBegins rule) {
    // A sunset-plus rule has sunset's own depression, so it takes the sunset wording; the degrees
    // are named only for the darker rules.
    const bool night = BelowSunset(rule);
    const std::string degrees = DegreesText(Depression(rule));
    switch (EveningSunStays(date, place, Depression(rule))) {
        case SunStays::Crosses: return {};
        case SunStays::Above:
            return night ? Fill8(Tr8("the sun does not get %1 below the horizon"), {degrees})
                         : Tr8("the sun does not set");
        case SunStays::Below:
            return night ? Fill8(Tr8("the sun does not rise (it stays more than %1 below the "
                                     "horizon)"),
                                 {degrees})
                         : Tr8("the sun does not rise");
    }
    return {};
}

DayPlace ZoneDayPlace() {
    DayPlace p;
    const ZoneName zone = FindLocalZone(std::getenv("TZ"));
    p.zone = zone.name;
    p.zoneFrom = zone.from;
    // A reader asks for today often (each check of the clock); the tables are read once.
    static std::map<std::string, std::optional<ZonePlace>> cache;
    auto found = cache.find(zone.name);
    // A zone without a city is stored too, as an empty entry, so it is not looked up again either.
    // The key is the zone name, so a changed time zone gets its own entry.
    if (found == cache.end()) found = cache.emplace(zone.name, FindZonePlace(zone.name)).first;
    if (found->second) {
        p.known = true;
        p.place = GeoPlace{found->second->latitude, found->second->longitude};
        p.zoneListed = found->second->zone;
    }
    return p;
}

DayPlace DayPlaceInUse() {
    // The zone is looked up even when coordinates are stored: its name fields stay filled, and its
    // city remains the place if the pair is incomplete.
    DayPlace p = ZoneDayPlace();
    const Settings& s = gSettings;
    // True when exactly one of the two is missing; both stored or both absent give false.
    p.halfStored = (s.latitude == kNoCoordinate) != (s.longitude == kNoCoordinate);
    if (s.latitude != kNoCoordinate && s.longitude != kNoCoordinate) {
        p.known = true;
        p.fromSettings = true;
        // Settings hold millionths of a degree: 31780556 becomes 31.780556.
        p.place = GeoPlace{s.latitude / 1e6, s.longitude / 1e6};
    }
    return p;
}

DayDecision DecideDay(LocalTime now, DayBegins rule, const DayPlace& place) {
    DayDecision d;
    d.today = now.date;
    const LocalTime nextMidnight{AddDays(now.date, 1), 0};
    // Set before any early return, so each fallback below already carries its next change;
    // `applied` likewise stays Midnight until an evening has really decided the day.
    d.nextChange = nextMidnight;
    if (rule == DayBegins::Midnight) return d;
    if (!place.known) {
        d.fallback = DayRuleFallback::NoPlace;
        return d;
    }
    // Yesterday's evening is needed as well as today's, because it may fall after midnight: if
    // that of the 10th comes at 00:20 on the 11th, then at 00:10 the day is still the 10th.
    const std::optional<Moment> before = Evening(AddDays(now.date, -1), place.place, rule);
    const std::optional<Moment> evening = Evening(now.date, place.place, rule);
    std::optional<Moment> next;
    if (before && Before(now, before->local)) {
        // Far west in its zone the evening can fall after midnight: until it has, the day
        // before is still today.
        d.today = AddDays(now.date, -1);
        next = before;
    } else if (!evening) {
        // Yesterday's evening matters only until it falls; without one today (polar day or
        // night) the day begins at midnight.
        d.fallback = EveningSunStays(now.date, place.place, Depression(rule)) == SunStays::Below
                         ? DayRuleFallback::SunStaysDown
                         : DayRuleFallback::SunStaysUp;
        return d;
    } else if (Before(now, evening->local)) {
        next = evening;
    } else {
        // The evening has passed, so tomorrow's lesson is read and tomorrow's evening ends it:
        // with sunset at 19:47 on the 10th, 20:00 gives the 11th until sunset on the 11th.
        d.today = AddDays(now.date, 1);
        next = Evening(d.today, place.place, rule);
        // Without tomorrow's evening the day after follows at its midnight.
        if (!next) d.nextChange = LocalTime{AddDays(now.date, 2), 0};
    }
    d.applied = rule;
    if (next) {
        d.nextChange = next->local;
        d.nextChangeBy = rule;
        d.nextChangeInstant = next->instant;
    }
    return d;
}

DayDecision DecideToday() {
    const ClockReading clock = ReadLocalClock();
    // Without a time of day nextChange stays empty, which NextChangeText reads as a fixed date.
    if (!clock.timeKnown) {
        DayDecision d;
        d.today = clock.now.date;
        if (gSettings.dayBegins != DayBegins::Midnight) d.fallback = DayRuleFallback::NoTime;
        return d;
    }
    if (gSettings.dayBegins == DayBegins::Midnight) {
        // An empty place is enough, as DecideDay returns before it looks at the place; this spares
        // the zone lookup.
        return DecideDay(clock.now, DayBegins::Midnight, DayPlace{});
    }
    return DecideDay(clock.now, gSettings.dayBegins, DayPlaceInUse());
}

std::optional<int64_t> MillisecondsToNextToday() {
    const std::optional<int64_t> toMidnight = MillisecondsToNextDay();
    if (!toMidnight || gSettings.dayBegins == DayBegins::Midnight) return toMidnight;
    const ClockReading clock = ReadLocalClock();
    const DayDecision d = DecideDay(clock.now, gSettings.dayBegins, DayPlaceInUse());
    // Midnight as the clock counts it (a day of 23 or 25 hours); at worst a midnight that
    // changes nothing, after which the next evening is asked for again.
    if (!d.nextChangeInstant || !d.nextChange) return toMidnight;
    // Kept only when the clock reading has no system time; the clock-face difference is then the
    // best measure there is.
    int64_t ms = WallDifference(clock.now, *d.nextChange);
    if (clock.unixMs) {
        // On the system clock the sun's instant itself, so that a change of daylight-saving
        // time before it does not move it.
        ms = static_cast<int64_t>(std::ceil(*d.nextChangeInstant * 1000)) - *clock.unixMs;
    }
    // At least 1, so a moment reached between the readings still gives a positive wait.
    return ms > 0 ? ms : 1;
}

std::string PlaceCoordinatesText(GeoPlace place) {
    char text[64];
    // The sign is shown by the letter alone: -33.5 as a latitude reads 33.500000° S. Zero counts
    // as N and E.
    std::snprintf(text, sizeof text, "%.6f\u00B0 %s, %.6f\u00B0 %s", std::fabs(place.latitude),
                  place.latitude < 0 ? "S" : "N", std::fabs(place.longitude),
                  place.longitude < 0 ? "W" : "E");
    return text;
}

std::string PlaceSourceText(const DayPlace& place) {
    if (place.fromSettings) return Tr8("the stored Latitude and Longitude");
    const std::string named =
        place.zoneFrom.empty() ? std::string() : Fill8(Tr8(" (named by %1)"), {place.zoneFrom});
    // The cases narrow in order: stored coordinates, no zone name, a zone without a city, and last
    // a zone whose city is used.
    if (place.zone.empty() && !place.known) {
        return Tr8(
            "no time zone is named (TZ, /etc/localtime, /etc/timezone): set a latitude and "
            "longitude");
    }
    if (!place.known) {
        return Fill8(Tr8("the time zone %1%2 has no city in the time zone tables: set a latitude "
                         "and longitude"),
                     {place.zone, named});
    }
    std::string zone = place.zone;
    // Both names are shown when the tables list the zone under another name than the one found.
    if (!place.zoneListed.empty() && place.zoneListed != place.zone) {
        zone += " (" + place.zoneListed + ")";
    }
    std::string text = Fill8(Tr8("the principal city of the time zone %1%2"), {zone, named});
    if (place.halfStored) text += Tr8("; one coordinate alone is stored and not used");
    return text;
}

std::string FallbackText(DayRuleFallback fallback, DayBegins rule) {
    const bool night = BelowSunset(rule);
    const std::string degrees = DegreesText(Depression(rule));
    switch (fallback) {
        case DayRuleFallback::None: return {};
        case DayRuleFallback::NoTime:
            return Tr8("The date is fixed without a time of day: the day begins at midnight.");
        case DayRuleFallback::NoPlace:
            return Tr8("No place is known for the sun: the day begins at midnight.");
        case DayRuleFallback::SunStaysUp:
            return night ? Fill8(Tr8("Night does not fall here today (the sun stays above %1 "
                                     "below the horizon): the day begins at midnight."),
                                 {degrees})
                         : Tr8("The sun does not set here today: the day begins at midnight.");
        case DayRuleFallback::SunStaysDown:
            return night ? Fill8(Tr8("The sun does not rise here today (it stays more than %1 "
                                     "below the horizon): the day begins at midnight."),
                                 {degrees})
                         : Tr8("The sun does not rise here today: the day begins at midnight.");
    }
    return {};
}

std::string ClockText(LocalTime time) {
    // Half a minute is added before dividing, so 19:46:30 reads 19:47. From 23:59:30 the sum
    // reaches 1440 minutes, and the remainder by 24 hours turns it into 00:00.
    const int64_t minutes = (time.msOfDay + 30'000) / 60'000;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes / 60 % 24),
                  static_cast<int>(minutes % 60));
    return text;
}

std::string NextChangeText(const DayDecision& decision, GregorianDate today) {
    if (!decision.nextChange) return Tr8("The date is fixed: the day does not change.");
    const LocalTime at = *decision.nextChange;
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", at.date.year, at.date.month, at.date.day);
    std::string when;
    if (decision.nextChangeBy == DayBegins::Midnight) {
        // The coming midnight needs no date; a later one, as when tomorrow has no evening, is
        // dated.
        when = at.date != AddDays(today, 1) ? Fill8(Tr8("at midnight (%1)"), {date})
                                            : Tr8("at midnight");
    } else if (EveningRuleOf(decision.nextChangeBy).minutesAfter > 0) {
        when = Fill8(Tr8("%1, at %2"), {DayRuleMomentText(decision.nextChangeBy), ClockText(at)});
    } else {
        // An evening on another date than the clock's is dated, as happens once today's has
        // passed.
        when = Fill8(at.date != today ? Tr8("at %1, %2 on %3") : Tr8("at %1, %2"),
                     {DayRuleMomentText(decision.nextChangeBy), ClockText(at), date});
    }
    return Fill8(Tr8("The next day begins %1."), {when});
}

std::string DayChangeText() {
    const DayDecision d = DecideToday();
    std::string text = FallbackText(d.fallback, gSettings.dayBegins);
    if (!text.empty()) text += " ";
    // The clock's date is passed, not d.today: after sunset d.today is already tomorrow, and the
    // next evening would then lose its date.
    return text + NextChangeText(d, ReadLocalClock().now.date);
}
