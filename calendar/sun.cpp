// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The NOAA solar calculator's equations of the sun's place, iterated to the moment of the event.
#include "calendar/sun.h"

#include <cmath>
#include <numbers>

#include "calendar/hebrew_calendar.h"

namespace {

constexpr double kPi = std::numbers::pi;
double Rad(double degrees) { return degrees * kPi / 180; }
double Deg(double radians) { return radians * 180 / kPi; }

// The fixed day of 1 January 1970, and the Julian day at the start (0h UTC) of fixed day 0.
constexpr FixedDay kUnixEpochDay = 719163;
constexpr double kJulianDayOfFixedZero = 1721424.5;

struct SunPlace {
    double declination = 0;     // degrees
    double equationOfTime = 0;  // minutes, apparent minus mean solar time
};

SunPlace SunAt(double julianDay) {
    const double t = (julianDay - 2451545.0) / 36525.0;  // Julian centuries since J2000.0
    const double meanLong = std::fmod(280.46646 + t * (36000.76983 + t * 0.0003032), 360.0);
    const double meanAnom = 357.52911 + t * (35999.05029 - 0.0001537 * t);
    const double ecc = 0.016708634 - t * (0.000042037 + 0.0000001267 * t);
    const double m = Rad(meanAnom);
    const double centre = std::sin(m) * (1.914602 - t * (0.004817 + 0.000014 * t)) +
                          std::sin(2 * m) * (0.019993 - 0.000101 * t) + std::sin(3 * m) * 0.000289;
    const double omega = Rad(125.04 - 1934.136 * t);
    const double apparentLong = meanLong + centre - 0.00569 - 0.00478 * std::sin(omega);
    const double meanObliquity =
        23 + (26 + (21.448 - t * (46.815 + t * (0.00059 - t * 0.001813))) / 60) / 60;
    const double obliquity = Rad(meanObliquity + 0.00256 * std::cos(omega));
    SunPlace sun;
    sun.declination = Deg(std::asin(std::sin(obliquity) * std::sin(Rad(apparentLong))));
    const double y = std::pow(std::tan(obliquity / 2), 2);
    const double l0 = Rad(meanLong);
    sun.equationOfTime =
        4 * Deg(y * std::sin(2 * l0) - 2 * ecc * std::sin(m) +
                4 * ecc * y * std::sin(m) * std::cos(2 * l0) - 0.5 * y * y * std::sin(4 * l0) -
                1.25 * ecc * ecc * std::sin(2 * m));
    return sun;
}

// Minutes after 0h UTC of `date` of the evening's crossing. `stays` is where the sun keeps when
// there is no crossing.
std::optional<double> CrossingMinutes(GregorianDate date, GeoPlace place, double depression,
                                      SunStays* stays = nullptr) {
    const FixedDay day = GregorianToFixed(date.month, date.day, date.year);
    const double dayStart = kJulianDayOfFixedZero + day;
    const double zenith = Rad(90 + depression);
    const double lat = Rad(place.latitude);
    double minutes = 720 - 4 * place.longitude;  // the mean noon, the first guess
    // Each round takes the sun's place at the last estimate; three bring it within seconds.
    for (int round = 0; round < 4; ++round) {
        const SunPlace sun = SunAt(dayStart + minutes / 1440);
        const double decl = Rad(sun.declination);
        const double cosHour =
            std::cos(zenith) / (std::cos(lat) * std::cos(decl)) - std::tan(lat) * std::tan(decl);
        if (!(cosHour >= -1 && cosHour <= 1)) {
            // Above 1 the sun's highest is still below the depression; below -1 its lowest
            // above it.
            if (stays) *stays = cosHour > 1 ? SunStays::Below : SunStays::Above;
            return std::nullopt;
        }
        const double hourAngle = Deg(std::acos(cosHour));
        minutes = 720 - 4 * place.longitude - sun.equationOfTime + 4 * hourAngle;
    }
    if (stays) *stays = SunStays::Crosses;
    return minutes;
}

std::optional<double> Instant(GregorianDate date, GeoPlace place, double depression) {
    const std::optional<double> minutes = CrossingMinutes(date, place, depression);
    if (!minutes) return std::nullopt;
    const FixedDay day = GregorianToFixed(date.month, date.day, date.year);
    return static_cast<double>(day - kUnixEpochDay) * 86400.0 + *minutes * 60.0;
}

}  // namespace

std::optional<double> EveningSunInstant(GregorianDate date, GeoPlace place, double depression) {
    return Instant(date, place, depression);
}

SunStays EveningSunStays(GregorianDate date, GeoPlace place, double depression) {
    SunStays stays = SunStays::Crosses;
    CrossingMinutes(date, place, depression, &stays);
    return stays;
}
