// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The local time zone's name and its principal city's place, from the system's time zone
// tables, so that the sun can be reckoned where the user is without any set-up.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <optional>
#include <string>
#include <string_view>

// Where the zone tables and the system's choice of zone are read; tests point these at files
// of their own.
struct ZoneFiles {
    std::string zoneinfoDir = "/usr/share/zoneinfo";
    std::string localtimeLink = "/etc/localtime";
    std::string timezoneFile = "/etc/timezone";
};

// A zone's name and where it was found: "TZ", the link's path or the file's path. Empty name
// when none of them names a zone of the database (a TZ rule such as "EST5EDT" has no city).
struct ZoneName {
    std::string name;
    std::string from;
};

// The zone named by `tzEnv` (the TZ variable; nullptr or empty: not set; a leading ':' and the
// zoneinfo folder are stripped), else by the link, else by the file's first line.
ZoneName FindLocalZone(const char* tzEnv, const ZoneFiles& files = {});

struct ZonePlace {
    std::string zone;      // the zone the table lists (a link's target when the name was a link)
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

// The principal city of `zone` from zone1970.tab, else zone.tab, following a link of
// tzdata.zi (such as Asia/Tel_Aviv to Asia/Jerusalem) when the tables lack the name itself.
// std::nullopt for a zone no table lists (Etc/UTC) or tables that cannot be read.
std::optional<ZonePlace> FindZonePlace(std::string_view zone, const ZoneFiles& files = {});

// Reads ISO 6709 "+DDMM+DDDMM" or "+DDMMSS+DDDMMSS" as degrees; false when it is neither.
bool ParseIso6709(std::string_view text, double* latitude, double* longitude);
