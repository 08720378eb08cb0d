// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The stored forms of the day rule and of the place's coordinates.
#include "settings/day_begins.h"

#include <algorithm>
#include <cstdio>

namespace {
// Indexed by the numeric value of DayBegins, so the order must follow the enum. The letters stay
// lower case because DayBeginsFromName folds only the text it is given.
constexpr std::string_view kNames[kDayBeginsCount] = {
    "midnight", "sunset", "nightfall", "three-stars", "sunset+42", "sunset+50", "sunset+72"};
}  // namespace

std::string_view DayBeginsName(DayBegins rule) {
    const auto i = static_cast<size_t>(rule);
    return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

bool DayBeginsFromName(std::u16string_view name, DayBegins* rule) {
    for (size_t i = 0; i < std::size(kNames); ++i) {
        // In any case of letters, as the theme's names.
        const auto same = [](char16_t a, char b) {
            return (a >= u'A' && a <= u'Z' ? a + 32 : a) == static_cast<char16_t>(b);
        };
        if (name.size() == kNames[i].size() &&
            std::equal(name.begin(), name.end(), kNames[i].begin(), same)) {
            *rule = static_cast<DayBegins>(i);
            return true;
        }
    }
    return false;
}

// Reads a signed decimal into millionths, with limit in millionths too; *value is written only on
// success.
bool ParseCoordinate(std::u16string_view text, int32_t limit, int32_t* value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int64_t whole = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++digits) {
        whole = whole * 10 + (text[i] - u'0');
        // Stops a long run of digits before it can overflow.
        if (whole > 1000) return false;
    }
    int64_t micro = whole * 1'000'000;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        int64_t scale = 100'000;
        size_t decimals = 0;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i, ++decimals) {
            const int digit = text[i] - u'0';
            if (scale > 0) {
                micro += digit * scale;
                scale /= 10;
            } else if (scale == 0 && decimals == 6) {
                // "12.3456789" gives 12345678 after six decimals, and the 9 makes it 12345679;
                // scale -1 then lets further digits pass unused.
                if (digit >= 5) ++micro;  // the seventh decimal rounds the sixth
                scale = -1;
            }
        }
        digits += decimals;
    }
    // At least one digit is needed on either side of the point: ".5" and "5." pass, "+" and "." do
    // not. The limit is checked on the rounded magnitude, so it holds for both signs.
    if (digits == 0 || i != text.size() || micro > limit) return false;
    *value = static_cast<int32_t>(negative ? -micro : micro);
    return true;
}

std::string CoordinateText(int32_t value) {
    // Widened first, since the lowest int32_t has no positive counterpart in 32 bits.
    const int64_t v = value;
    const int64_t magnitude = v < 0 ? -v : v;
    char text[24];
    // The sign is written apart because -500000 has a whole part of 0, which would lose it.
    std::snprintf(text, sizeof text, "%s%lld.%06lld", v < 0 ? "-" : "",
                  static_cast<long long>(magnitude / 1'000'000),
                  static_cast<long long>(magnitude % 1'000'000));
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // Trimming zeros stops at the point, so 10000000 goes from "10.000000" to "10." and ends as
    // "10".
    if (s.back() == '.') s.pop_back();
    return s;
}
