// The local calendar date. The system clock can be overridden with DAYLEAF_TODAY=YYYY-MM-DD
// (for previews and tests) and, in tests, by a fixed date.
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.h"

// Today's local date: the fixed test date if one is set, else DAYLEAF_TODAY when it names a real
// date, else the system clock. A DAYLEAF_TODAY that is not a real date is reported once on
// standard error and ignored.
GregorianDate ReadLocalDate();

// Fixes today for tests; std::nullopt goes back to the environment and the system clock.
void SetFixedLocalDate(std::optional<GregorianDate> date);

// Parses "YYYY-MM-DD" (years 1-9999, a real day of the proleptic Gregorian calendar).
std::optional<GregorianDate> ParseCivilDate(std::string_view text);
