// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as the stored place and as the time zone tables: a coordinate read from the
// hive stays in its range and reads back from its own text, a table's line gives a place on
// the globe or none, and the sun's evening at any such place and date of 1900-2100 is an
// instant of that day or the next, or none.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calendar/hebrew_calendar.h"
#include "calendar/sun.h"
#include "platform/time_zone.h"
#include "settings/day_begins.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const ZoneFiles& Tables() {
    static ZoneFiles files = [] {
        ZoneFiles f;
        char pattern[] = "/tmp/dayleaf-fuzz-zone-XXXXXX";
        f.zoneinfoDir = mkdtemp(pattern) ? pattern : "/nonexistent";
        return f;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As UTF-16 text of the hive, two bytes a unit.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    }
    for (int32_t limit : {kMaxLatitude, kMaxLongitude}) {
        int32_t value = 0;
        if (!ParseCoordinate(units, limit, &value)) continue;
        Check(value >= -limit && value <= limit);
        const std::string text = CoordinateText(value);
        int32_t again = 0;
        Check(ParseCoordinate(std::u16string(text.begin(), text.end()), limit, &again));
        Check(again == value);
    }

    // As a line of zone1970.tab, and as the whole table.
    double lat = 0, lon = 0;
    if (ParseIso6709(bytes, &lat, &lon)) Check(std::fabs(lat) <= 90 && std::fabs(lon) <= 180);
    const ZoneFiles& files = Tables();
    if (std::FILE* f = std::fopen((files.zoneinfoDir + "/zone1970.tab").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    if (const auto place = FindZonePlace("Asia/Jerusalem", files)) {
        Check(place->zone == "Asia/Jerusalem");
        Check(std::fabs(place->latitude) <= 90 && std::fabs(place->longitude) <= 180);
    }

    // The first bytes as a place and a day.
    if (size >= 6) {
        const GeoPlace place{(data[0] | data[1] << 8) / 65535.0 * 180 - 90,
                             (data[2] | data[3] << 8) / 65535.0 * 360 - 180};
        const FixedDay first = GregorianToFixed(1, 1, 1900);
        const FixedDay day =
            first + (data[4] | data[5] << 8) % (GregorianToFixed(1, 1, 2101) - first);
        const GregorianDate date = FixedToGregorian(day);
        for (double depression : {kSunsetDepression, kNightfallDepression}) {
            const std::optional<double> at = EveningSunInstant(date, place, depression);
            if (!at) continue;
            const double dayStart = (day - 719163) * 86400.0;
            Check(std::isfinite(*at) && *at >= dayStart - 86400 && *at <= dayStart + 2 * 86400);
        }
    }
    return 0;
}
