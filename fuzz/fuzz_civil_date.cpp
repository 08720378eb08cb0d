// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes as a civil date typed on the command line or in DAYLEAF_TODAY: ParseCivilDate
// takes exactly the real dates of years 1-9999 written YYYY-MM-DD, and what it gives reaches a
// date title inside the title's buffer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/clock.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The date the text spells, when it has the shape YYYY-MM-DD; judged by the standard library's
// calendar.
std::optional<GregorianDate> RealDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!IsDigit(text[i])) return std::nullopt;
    }
    auto number = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) v = v * 10 + (text[i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const std::chrono::year_month_day ymd{std::chrono::year{year},
                                          std::chrono::month{static_cast<unsigned>(month)},
                                          std::chrono::day{static_cast<unsigned>(day)}};
    if (year < 1 || !ymd.ok()) return std::nullopt;
    return GregorianDate{month, day, year};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the text is a heap overflow.
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    const std::string_view text(copy.get(), size);

    const std::optional<GregorianDate> parsed = ParseCivilDate(text);
    const std::optional<GregorianDate> real = RealDate(text);
    Check(parsed.has_value() == real.has_value());
    if (!parsed) return 0;
    Check(*parsed == *real);

    // The day as the programs then use it.
    const FixedDay fixed = GregorianToFixed(parsed->month, parsed->day, parsed->year);
    Check(FixedToGregorian(fixed) == *parsed);
    const auto title = std::make_unique<uint8_t[]>(sizeof(CurrentDay::dateTitle));
    const int32_t length = FormatDateTitle(FixedToHebrew(fixed), title.get());
    Check(length >= 0 && length < static_cast<int32_t>(sizeof(CurrentDay::dateTitle)));
    if (length > 0) Check(title[length] == 0);
    return 0;
}
