// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The local zone's name from TZ, /etc/localtime or /etc/timezone, and its city from tzdata.
#include "platform/time_zone.h"

#include <unistd.h>

#include <fstream>
#include <vector>

namespace {

// A zone name relative to the database: "Asia/Jerusalem" from ":Asia/Jerusalem" or from
// ".../zoneinfo/Asia/Jerusalem" (also "posix/" or "right/" trees); empty when it is none.
std::string ZoneFromPath(std::string_view path, const std::string& zoneinfoDir) {
    if (!path.empty() && path.front() == ':') path.remove_prefix(1);
    const std::string_view dir = zoneinfoDir;
    if (path.substr(0, dir.size()) == dir && path.size() > dir.size() && path[dir.size()] == '/') {
        path.remove_prefix(dir.size() + 1);
    } else if (const size_t at = path.rfind("/zoneinfo/"); at != std::string_view::npos) {
        path.remove_prefix(at + 10);
    } else if (!path.empty() && path.front() == '/') {
        return {};
    }
    for (std::string_view tree : {"posix/", "right/"}) {
        if (path.substr(0, tree.size()) == tree) path.remove_prefix(tree.size());
    }
    // A database name has letters; a POSIX rule ("EST5EDT", "<+03>-3") has digits or signs
    // where a name has none, but tzdata also lists such names (EST5EDT), so it is left to the
    // tables to say whether it has a city.
    if (path.empty() || path.find("..") != std::string_view::npos) return {};
    return std::string(path);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= line.size()) {
        const size_t tab = line.find('\t', start);
        const size_t end = tab == std::string::npos ? line.size() : tab;
        fields.push_back(line.substr(start, end - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

std::optional<ZonePlace> FindInTable(const std::string& path, std::string_view zone) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 3 || f[2] != zone) continue;
        ZonePlace place;
        place.zone = f[2];
        if (!ParseIso6709(f[1], &place.latitude, &place.longitude)) return std::nullopt;
        return place;
    }
    return std::nullopt;
}

std::optional<ZonePlace> FindListed(std::string_view zone, const ZoneFiles& files) {
    if (auto place = FindInTable(files.zoneinfoDir + "/zone1970.tab", zone)) return place;
    return FindInTable(files.zoneinfoDir + "/zone.tab", zone);
}

// The target of a link "L TARGET NAME" in tzdata.zi; empty when there is none.
std::string LinkTarget(std::string_view zone, const ZoneFiles& files) {
    std::ifstream in(files.zoneinfoDir + "/tzdata.zi");
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] != 'L' || line[1] != ' ') continue;
        const size_t space = line.find(' ', 2);
        if (space == std::string::npos) continue;
        if (std::string_view(line).substr(space + 1) == zone) return line.substr(2, space - 2);
    }
    return {};
}

bool Digits(std::string_view text, size_t count, int* value) {
    if (text.size() < count) return false;
    *value = 0;
    for (size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        *value = *value * 10 + (text[i] - '0');
    }
    return true;
}

// One signed coordinate of `degreeDigits` digits of degrees, then minutes and maybe seconds.
bool ParseAngle(std::string_view text, size_t degreeDigits, double* angle) {
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    const double sign = text[0] == '-' ? -1 : 1;
    text.remove_prefix(1);
    int degrees = 0, minutes = 0, seconds = 0;
    if (text.size() != degreeDigits + 2 && text.size() != degreeDigits + 4) return false;
    if (!Digits(text, degreeDigits, &degrees) || !Digits(text.substr(degreeDigits), 2, &minutes) ||
        (text.size() == degreeDigits + 4 && !Digits(text.substr(degreeDigits + 2), 2, &seconds))) {
        return false;
    }
    if (minutes > 59 || seconds > 59) return false;
    *angle = sign * (degrees + minutes / 60.0 + seconds / 3600.0);
    return true;
}

}  // namespace

bool ParseIso6709(std::string_view text, double* latitude, double* longitude) {
    const size_t split = text.find_first_of("+-", 1);
    if (split == std::string_view::npos) return false;
    double lat = 0, lon = 0;
    if (!ParseAngle(text.substr(0, split), 2, &lat) || !ParseAngle(text.substr(split), 3, &lon) ||
        lat < -90 || lat > 90 || lon < -180 || lon > 180) {
        return false;
    }
    *latitude = lat;
    *longitude = lon;
    return true;
}

ZoneName FindLocalZone(const char* tzEnv, const ZoneFiles& files) {
    if (tzEnv && *tzEnv) return ZoneName{ZoneFromPath(tzEnv, files.zoneinfoDir), "TZ"};
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(files.localtimeLink.c_str(), target.data(), target.size());
    if (n > 0 && static_cast<size_t>(n) < target.size()) {
        target.resize(static_cast<size_t>(n));
        std::string zone = ZoneFromPath(target, files.zoneinfoDir);
        if (!zone.empty()) return ZoneName{zone, files.localtimeLink};
    }
    std::ifstream in(files.timezoneFile);
    std::string line;
    if (std::getline(in, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
        std::string zone = ZoneFromPath(line, files.zoneinfoDir);
        if (!zone.empty()) return ZoneName{zone, files.timezoneFile};
    }
    return {};
}

std::optional<ZonePlace> FindZonePlace(std::string_view zone, const ZoneFiles& files) {
    if (zone.empty()) return std::nullopt;
    if (auto place = FindListed(zone, files)) return place;
    const std::string target = LinkTarget(zone, files);
    if (target.empty()) return std::nullopt;
    return FindListed(target, files);
}
