// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// When the day begins: the choice of rule, and the place the sun is reckoned at, as stored.
#pragma once
#ifndef DAYLEAF_SEES_SETTINGS
#error "settings/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string>
#include <string_view>

// The stored values keep their numbers: new rules go at the end.
enum class DayBegins : uint8_t {
    Midnight,
    Sunset,
    Nightfall,     // the sun 8.5 degrees below the horizon
    ThreeStars,    // 7.083 degrees: three medium stars
    SunsetPlus42,  // fixed minutes after sunset
    SunsetPlus50,
    SunsetPlus72,
};
inline constexpr int kDayBeginsCount = 7;

// The stored names: "midnight", "sunset", "nightfall", "three-stars", "sunset+42", "sunset+50",
// "sunset+72".
std::string_view DayBeginsName(DayBegins rule);
// In any case of letters; false (and `rule` untouched) for any other text.
bool DayBeginsFromName(std::u16string_view name, DayBegins* rule);

// A coordinate in millionths of a degree, north and east positive; kNoCoordinate: none stored.
inline constexpr int32_t kNoCoordinate = INT32_MIN;
inline constexpr int32_t kMaxLatitude = 90'000'000;
inline constexpr int32_t kMaxLongitude = 180'000'000;

// Reads decimal degrees ("31.7806", "-0.22", "+35", at most 6 decimals kept, rounded) within
// -limit .. limit millionths; false (and `value` untouched) for any other text.
bool ParseCoordinate(std::u16string_view text, int32_t limit, int32_t* value);
// Decimal degrees with as many decimals as needed, at most six: "31.78", "-0.22", "35".
std::string CoordinateText(int32_t value);
