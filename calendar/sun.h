// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Where the sun sets: the evening moments of a civil day at a place, from the NOAA solar
// calculator's equations (after Meeus, "Astronomical Algorithms"), good to about a minute for
// the years 1900-2100 away from the polar circles.
#pragma once
#ifndef DAYLEAF_SEES_CALENDAR
#error "calendar/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <optional>

#include "platform/types.h"

struct GeoPlace {
    double latitude = 0;   // degrees, north positive, -90 .. 90
    double longitude = 0;  // degrees, east positive, -180 .. 180
};

// How far below the horizon the sun's centre is at each moment, in degrees: sunset counts the
// refraction at the horizon and the sun's half width; nightfall is three stars' darkness, and
// three medium stars come out a little earlier.
inline constexpr double kSunsetDepression = 0.833;
inline constexpr double kNightfallDepression = 8.5;
inline constexpr double kThreeStarsDepression = 7.083;

// The instant (seconds since 1970 UTC) at which the sun sinks through `depression` degrees
// below the horizon in the evening of `date`, the date being the place's own solar day (so
// far west or north it may fall after the zone's midnight). std::nullopt when the sun stays
// above or below that all day (polar day or night).
std::optional<double> EveningSunInstant(GregorianDate date, GeoPlace place, double depression);

// Where the sun keeps all the evening's day when it does not cross `depression`: above it (the
// midnight sun, a summer night that never gets dark) or below it (the polar night).
enum class SunStays : uint8_t { Crosses, Above, Below };
SunStays EveningSunStays(GregorianDate date, GeoPlace place, double depression);
