// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The sun's evening moments against a reference, the day rule on both sides of them, and the
// place found from the time zone.
#include "calendar/sun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>

#include "calendar/current_day.h"
#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "dialogs/calendar_logic.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "state/reader_state.h"

namespace {

// Sets TZ for one test and puts it back: the conversion to local time follows the process's zone.
class ScopedZone {
public:
    // Both calls are needed: setenv only changes the environment, and tzset makes the C library
    // read it again. A zone name the library can't find behaves like UTC, so the names used in the
    // tables below must exist on the machine that runs the tests.
    explicit ScopedZone(const char* zone) {
        // The old value is copied into a std::string before setenv runs, because the pointer from
        // getenv may be overwritten or dangle once TZ changes.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Runs at the end of the enclosing scope, a failed ASSERT's early return included, so a zone
    // set inside a loop body lasts for one iteration. tzset comes last, after the environment is
    // back as it was.
    ~ScopedZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            // TZ was unset before, which is not the same as TZ set to an empty string: unset means
            // the system's default zone, so the variable is removed and not emptied.
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would put TZ back a second time, perhaps after another ScopedZone had changed it.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    // Empty when TZ was not set at all; an empty string when it was set but blank.
    std::optional<std::string> old_;
};

// GregorianDate is written month, day, year in the braces below, and GregorianToFixed takes its
// arguments in the same order. The result is a running day count, so differences between two dates
// are plain subtraction across months and years.
int64_t DayNumber(GregorianDate d) { return GregorianToFixed(d.month, d.day, d.year); }

// Minutes of `t` after the local midnight that begins `day`.
double MinutesAfter(GregorianDate day, LocalTime t) {
    // The whole days between the two dates come in as 1440 minutes each, so a moment after the
    // next midnight goes past 1440 and doesn't wrap: 00:03 on June 22 measured from June 21 is
    // 1440 + 3 = 1443. This is wall-clock arithmetic, which is what the reference table holds, and
    // takes no account of an hour skipped or repeated in between.
    return static_cast<double>(DayNumber(t.date) - DayNumber(day)) * 1440 + t.msOfDay / 60000.0;
}

// The sun's altitude in degrees at an instant, by the Astronomical Almanac's low-precision
// formulae (good to about 0.01 degrees in 1950-2050): an independent check of the moments.
double SunAltitude(double unixSeconds, GeoPlace place) {
    // Angles stay in degrees until they are multiplied by this, since the trigonometric functions
    // take radians.
    constexpr double kRad = std::numbers::pi / 180;
    // Days since the epoch J2000.0 (Julian date 2451545.0). The Unix epoch is Julian date
    // 2440587.5, so an instant of 0 seconds gives n = -10957.5. Dates before 2000 give a negative
    // n, which the formulae accept.
    const double n = unixSeconds / 86400.0 + 2440587.5 - 2451545.0;
    // Left in degrees, because the correction terms two lines down are in degrees too. It is not
    // reduced to 0-360: it ends up only inside sines and cosines.
    const double meanLong = 280.460 + 0.9856474 * n;
    const double g = (357.528 + 0.9856003 * n) * kRad;
    // The ecliptic longitude: the mean longitude plus two sine terms for the uneven speed of the
    // orbit, summed in degrees and converted once at the end.
    const double lambda = (meanLong + 1.915 * std::sin(g) + 0.020 * std::sin(2 * g)) * kRad;
    const double eps = (23.439 - 0.0000004 * n) * kRad;
    // atan2 keeps the right quadrant over the whole year; a plain arctangent of the quotient would
    // put half of the year's right ascensions 180 degrees off.
    const double ra = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
    const double dec = std::asin(std::sin(eps) * std::sin(lambda));
    // The angle grows by about 361 degrees a day, so fmod takes off the whole turns before the
    // conversion. For a negative n the remainder is negative, which does no harm as it only
    // reaches a cosine.
    const double gmst = std::fmod(280.46061837 + 360.98564736629 * n, 360.0) * kRad;
    // Longitude is positive to the east, so going east adds to the hour angle. It is zero when the
    // sun is on the meridian and needs no wrapping for the cosine below.
    const double hour = gmst + place.longitude * kRad - ra;
    const double lat = place.latitude * kRad;
    // The geometric altitude of the sun's centre, with no refraction added. The depressions it is
    // compared with must therefore include whatever allowance they make for refraction and the
    // sun's disc.
    return std::asin(std::sin(lat) * std::sin(dec) +
                     std::cos(lat) * std::cos(dec) * std::cos(hour)) /
           kRad;
}

// The places as hebcal takes them (degrees and whole minutes). hebcal reads "-0,13" as north, so
// Quito is reckoned at 0 13' N there and here alike; the 26' between that and its true place
// move its sunset by seconds.
constexpr GeoPlace kJerusalem{31 + 46 / 60.0, 35 + 13 / 60.0};
// West longitudes are negative in GeoPlace, the opposite of the -L option of hebcal.
constexpr GeoPlace kNewYork{40 + 42 / 60.0, -74.0};
constexpr GeoPlace kLondon{51.5, -7 / 60.0};
// The minus stands outside the parentheses so that the minutes add to the size of the angle: -(37
// + 49/60) is -37.8167, while -37 + 49/60 would be -36.1833, well over a degree too far north.
constexpr GeoPlace kMelbourne{-(37 + 49 / 60.0), 144 + 58 / 60.0};
constexpr GeoPlace kReykjavik{64 + 9 / 60.0, -(21 + 51 / 60.0)};
constexpr GeoPlace kQuito{13 / 60.0, -(78 + 31 / 60.0)};

// One row of the reference table, which serves two tests: the first compares `minutes` with the
// computed sunset, the second uses only the place and the date and checks the depressions by
// altitude.
struct SunsetCase {
    const char* name;
    const char* zone;
    GeoPlace place;
    // The civil date whose evening is meant, even when that evening's sunset falls after midnight:
    // the Reykjavik row of June 21 expects 24 * 60 + 3, which the clock shows as 00:03 on June 22.
    GregorianDate date;
    int minutes;  // local sunset, minutes after the date's midnight (past 24 h: the next day's)
};

// Reference sunsets from Debian's hebcal 4.31, as printed by
//   hebcal -O -E -g -h -x -l LAT,MIN -L LON,MIN -z ZONE MONTH DAY YEAR
// (its -L counts west positive): equinoxes, solstices, the days either side of the
// daylight-saving changes, and the ends of the years 1900-2100. Its "Tzait HaKochavim" of -Z
// is a fixed 42 minutes after sunset, so nightfall is checked against the sun's altitude below.
constexpr SunsetCase kSunsets[] = {
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {3, 20, 2026}, 17 * 60 + 50},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {6, 21, 2026}, 19 * 60 + 47},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {9, 23, 2026}, 18 * 60 + 35},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {12, 21, 2026}, 16 * 60 + 39},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {3, 26, 2026}, 17 * 60 + 54},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {3, 27, 2026}, 18 * 60 + 55},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {10, 24, 2026}, 17 * 60 + 57},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {10, 25, 2026}, 16 * 60 + 56},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {6, 21, 1900}, 19 * 60 + 7},
    {"Jerusalem", "Asia/Jerusalem", kJerusalem, {12, 21, 2100}, 16 * 60 + 39},
    {"NewYork", "America/New_York", kNewYork, {3, 20, 2026}, 19 * 60 + 7},
    {"NewYork", "America/New_York", kNewYork, {6, 21, 2026}, 20 * 60 + 30},
    {"NewYork", "America/New_York", kNewYork, {12, 21, 2026}, 16 * 60 + 31},
    {"NewYork", "America/New_York", kNewYork, {3, 7, 2026}, 17 * 60 + 53},
    {"NewYork", "America/New_York", kNewYork, {3, 8, 2026}, 18 * 60 + 54},
    {"NewYork", "America/New_York", kNewYork, {10, 31, 2026}, 17 * 60 + 53},
    {"NewYork", "America/New_York", kNewYork, {11, 1, 2026}, 16 * 60 + 52},
    {"London", "Europe/London", kLondon, {3, 20, 2026}, 18 * 60 + 13},
    {"London", "Europe/London", kLondon, {6, 21, 2026}, 21 * 60 + 21},
    {"London", "Europe/London", kLondon, {12, 21, 2026}, 15 * 60 + 53},
    {"London", "Europe/London", kLondon, {3, 28, 2026}, 18 * 60 + 26},
    {"London", "Europe/London", kLondon, {3, 29, 2026}, 19 * 60 + 28},
    {"London", "Europe/London", kLondon, {10, 24, 2026}, 17 * 60 + 49},
    {"London", "Europe/London", kLondon, {10, 25, 2026}, 16 * 60 + 47},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {3, 20, 2026}, 19 * 60 + 32},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {6, 21, 2026}, 17 * 60 + 8},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {12, 21, 2026}, 20 * 60 + 41},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {4, 4, 2026}, 19 * 60 + 9},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {4, 5, 2026}, 18 * 60 + 8},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {10, 3, 2026}, 18 * 60 + 25},
    {"Melbourne", "Australia/Melbourne", kMelbourne, {10, 4, 2026}, 19 * 60 + 26},
    {"Reykjavik", "Atlantic/Reykjavik", kReykjavik, {3, 20, 2026}, 19 * 60 + 42},
    {"Reykjavik", "Atlantic/Reykjavik", kReykjavik, {6, 21, 2026}, 24 * 60 + 3},
    {"Reykjavik", "Atlantic/Reykjavik", kReykjavik, {12, 21, 2026}, 15 * 60 + 29},
    {"Reykjavik", "Atlantic/Reykjavik", kReykjavik, {9, 23, 2026}, 19 * 60 + 25},
    {"Quito", "America/Guayaquil", kQuito, {3, 20, 2026}, 18 * 60 + 24},
    {"Quito", "America/Guayaquil", kQuito, {6, 21, 2026}, 18 * 60 + 19},
    {"Quito", "America/Guayaquil", kQuito, {12, 21, 2026}, 18 * 60 + 15},
};

TEST(Sun, SunsetMatchesHebcalWithinTwoMinutes) {
    for (const SunsetCase& c : kSunsets) {
        // Must be in force before EveningMoment is called, as that turns the instant into local
        // time. It is declared inside the loop so that each row gets its own zone.
        ScopedZone zone(c.zone);
        const std::optional<LocalTime> sunset = EveningMoment(c.date, c.place, DayBegins::Sunset);
        // ASSERT and not EXPECT, because the optional is dereferenced next. It also ends the test
        // at the first row without a sunset.
        ASSERT_TRUE(sunset) << c.name << " " << c.date.year << "-" << c.date.month << "-"
                            << c.date.day;
        // The reference is printed in whole minutes and comes from another reckoning, hence the
        // tolerance. Jerusalem on June 21, 2026 expects 19 * 60 + 47 = 1187, so anything from 1185
        // to 1189 passes.
        EXPECT_NEAR(MinutesAfter(c.date, *sunset), c.minutes, 2.0)
            << c.name << " " << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

// At each moment the sun is at its depression within two minutes either side, by the other
// formulae; where there is no moment, the sun never crosses it that day.
TEST(Sun, MomentsLieWhereTheSunIsAtTheirDepression) {
    // No zone is set here: EveningSunInstant gives an instant in Unix seconds and SunAltitude
    // takes one, so local time plays no part.
    for (const SunsetCase& c : kSunsets) {
        for (double depression : {kSunsetDepression, kThreeStarsDepression, kNightfallDepression}) {
            const std::optional<double> at = EveningSunInstant(c.date, c.place, depression);
            const std::string what = std::string(c.name) + " " + std::to_string(c.date.month) +
                                     "/" + std::to_string(c.date.day) + "/" +
                                     std::to_string(c.date.year) + " at " +
                                     std::to_string(depression);
            if (at) {
                // The pair of checks fixes both the time and the direction: two minutes before,
                // the sun must still be above the depression, and two minutes after, below it. A
                // morning crossing at the same altitude would fail both, since the sun is then
                // rising.
                EXPECT_GT(SunAltitude(*at - 120, c.place), -depression) << what;
                EXPECT_LT(SunAltitude(*at + 120, c.place), -depression) << what;
                continue;
            }
            // Mean solar noon at the place, in Unix seconds. 719163 is the day number of January
            // 1, 1970, and each degree east brings noon 4 minutes earlier. For Jerusalem, 720 - 4
            // * 35.2167 is about 579 minutes, or 09:39 UTC; for New York, 720 + 296 = 1016
            // minutes, or 16:56 UTC.
            const double noon =
                (DayNumber(c.date) - 719163) * 86400.0 + (720 - 4 * c.place.longitude) * 60;
            // No altitude can exceed 90, so the first sample always replaces it.
            double lowest = 90;
            // Covers the 24 hours from noon to noon, so the whole night after the date lies in one
            // unbroken scan. Five-minute steps are fine enough because the sun's altitude is
            // nearly flat around its lowest point.
            for (int minute = 0; minute < 1440; minute += 5) {
                lowest = std::min(lowest, SunAltitude(noon + minute * 60, c.place));
            }
            // Accepts a missing moment only where the sun stays too high. A row added to the table
            // for a place in polar night, where the sun stays too low instead, would fail here.
            EXPECT_GT(lowest, -depression) << what;
        }
    }
    // Reykjavík at midsummer: sunset just after midnight, and no nightfall at all.
    EXPECT_FALSE(EveningSunInstant({6, 21, 2026}, kReykjavik, kNightfallDepression));
}

TEST(Sun, PolarDayAndNightHaveNoEvening) {
    // The same place at both solstices and at an equinox: up all day, down all day, then an
    // ordinary evening. The last one shows that a high latitude alone doesn't rule out a sunset.
    constexpr GeoPlace kLongyearbyen{78.22, 15.65};
    EXPECT_FALSE(EveningSunInstant({6, 21, 2026}, kLongyearbyen, kSunsetDepression));
    EXPECT_FALSE(EveningSunInstant({12, 21, 2026}, kLongyearbyen, kSunsetDepression));
    EXPECT_TRUE(EveningSunInstant({3, 20, 2026}, kLongyearbyen, kSunsetDepression));
    constexpr GeoPlace kSouthPole{-90, 0};
    // At the pole the cosine of the latitude is practically zero and the sun's altitude hardly
    // changes in a day. A solution that divides by that cosine must still come out as no evening,
    // not as a meaningless time.
    EXPECT_FALSE(EveningSunInstant({1, 1, 2000}, kSouthPole, kSunsetDepression));
}

// Where there is no evening, which side of the horizon the sun keeps, and the words for it.
TEST(Sun, AnEveningThatDoesNotComeSaysWhy) {
    constexpr GeoPlace kTromso{69.65, 18.96}, kMcMurdo{-77.85, 166.67};
    // Each row ties together a rule, the side of the horizon and the wording. January 14 and 15 at
    // the first place are on either side of the end of polar night, so a small change in the
    // sunset depression or the sun's declination shows up there. Where the sun crosses, the
    // expected text is empty.
    struct Case {
        GeoPlace place;
        GregorianDate date;
        DayBegins rule;
        SunStays stays;
        const char* text;
    } cases[] = {
        {kTromso, {12, 21, 2026}, DayBegins::Sunset, SunStays::Below, "the sun does not rise"},
        {kTromso, {1, 14, 2026}, DayBegins::Sunset, SunStays::Below, "the sun does not rise"},
        {kTromso, {1, 15, 2026}, DayBegins::Sunset, SunStays::Crosses, ""},
        {kTromso, {6, 21, 2026}, DayBegins::Sunset, SunStays::Above, "the sun does not set"},
        {kTromso,
         {6, 21, 2026},
         DayBegins::Nightfall,
         SunStays::Above,
         "the sun does not get 8.5\u00B0 below the horizon"},
        {kMcMurdo, {6, 21, 2026}, DayBegins::Sunset, SunStays::Below, "the sun does not rise"},
        {kMcMurdo,
         {6, 21, 2026},
         DayBegins::Nightfall,
         SunStays::Below,
         "the sun does not rise (it stays more than 8.5\u00B0 below the horizon)"},
        {kMcMurdo, {12, 21, 2026}, DayBegins::Sunset, SunStays::Above, "the sun does not set"},
        {kJerusalem, {6, 21, 2026}, DayBegins::Nightfall, SunStays::Crosses, ""},
        {kTromso,
         {6, 21, 2026},
         DayBegins::ThreeStars,
         SunStays::Above,
         "the sun does not get 7.083\u00B0 below the horizon"},
        {kTromso, {6, 21, 2026}, DayBegins::SunsetPlus72, SunStays::Above, "the sun does not set"},
        {kTromso,
         {12, 21, 2026},
         DayBegins::SunsetPlus42,
         SunStays::Below,
         "the sun does not rise"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.place.latitude) + " on " +
                                 std::to_string(c.date.month) + "/" + std::to_string(c.date.day) +
                                 " by " + std::string(DayBeginsName(c.rule));
        // The rule is reduced to its depression for the two functions that know only angles. The
        // fixed-minute rules count from sunset, so in the table SunsetPlus72 and SunsetPlus42 give
        // the same words as Sunset does.
        const double depression = EveningRuleOf(c.rule).depression;
        EXPECT_EQ(EveningSunStays(c.date, c.place, depression), c.stays) << what;
        EXPECT_EQ(NoEveningText(c.date, c.place, c.rule), c.text) << what;
        // The two functions must agree: an instant exists exactly when the sun is said to cross.
        // If they decided this by different limits, a date near the edge of polar night could have
        // a time and an excuse for having none.
        EXPECT_EQ(EveningSunInstant(c.date, c.place, depression).has_value(),
                  c.stays == SunStays::Crosses)
            << what;
    }
}

// The reader's state and the clock overrides are global to the process, so the tests on this
// fixture start from a reset state and leave none of their settings behind.
class DayRule : public ::testing::Test {
protected:
    void SetUp() override { ResetReaderState(); }
    void TearDown() override {
        // The tests set one override or the other, and both are cleared here whichever was used.
        // One left in place would give a later test in the same process a false time or date.
        SetLocalClockStart(std::nullopt);
        SetFixedLocalDate(std::nullopt);
        ResetReaderState();
    }
};

// Builds a wall-clock time as milliseconds after midnight: 19:45 is 1185 minutes, or 71,100,000
// ms. Hours past 23 are not carried into the date, so a time after midnight has to be written with
// the next day's date.
LocalTime At(GregorianDate date, int hour, int minute) {
    return LocalTime{date, (hour * 60 + minute) * int64_t{60'000}};
}

// The clock is set on either side of the evening; the place comes from the time zone unless
// the case stores coordinates. Every one is seen through the day the reader makes current and
// the calendar's today mark.
TEST_F(DayRule, TodayChangesAtTheChosenMoment) {
    // The times in brackets in the names are the evening moments, and `now` lies a few minutes
    // before or after them, so that small differences in the reckoning don't flip a result.
    struct Case {
        const char* name;
        const char* zone;
        DayBegins rule;
        LocalTime now;
        // The civil date whose day is running. It can be ahead of the clock's date (19:50 on June
        // 21 in Jerusalem, after sunset, gives June 22) or behind midnight's answer (00:01 on June
        // 22 in Reykjavik, before the sunset of the 21st, still gives June 21).
        GregorianDate today;
        // Why midnight was used in place of the chosen evening. Choosing the Midnight rule itself
        // is no fallback and gives None.
        DayRuleFallback fallback = DayRuleFallback::None;
        // Rows that leave these out take their place from the zone's principal city.
        double latitude = 0, longitude = 0;  // stored when not both 0
    } cases[] = {
        {"Jerusalem before sunset (19:47)",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         At({6, 21, 2026}, 19, 45),
         {6, 21, 2026}},
        {"Jerusalem after sunset",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         At({6, 21, 2026}, 19, 50),
         {6, 22, 2026}},
        {"Jerusalem after sunset, before nightfall (20:30)",
         "Asia/Jerusalem",
         DayBegins::Nightfall,
         At({6, 21, 2026}, 20, 27),
         {6, 21, 2026}},
        {"Jerusalem after nightfall",
         "Asia/Jerusalem",
         DayBegins::Nightfall,
         At({6, 21, 2026}, 20, 33),
         {6, 22, 2026}},
        {"Jerusalem after nightfall, past midnight",
         "Asia/Jerusalem",
         DayBegins::Nightfall,
         At({6, 22, 2026}, 0, 30),
         {6, 22, 2026}},
        {"Jerusalem after sunset, before three medium stars (20:22)",
         "Asia/Jerusalem",
         DayBegins::ThreeStars,
         At({6, 21, 2026}, 20, 19),
         {6, 21, 2026}},
        {"Jerusalem after three medium stars, before nightfall at 8.5 degrees",
         "Asia/Jerusalem",
         DayBegins::ThreeStars,
         At({6, 21, 2026}, 20, 26),
         {6, 22, 2026}},
        {"Jerusalem 40 minutes after sunset, by 42",
         "Asia/Jerusalem",
         DayBegins::SunsetPlus42,
         At({6, 21, 2026}, 20, 28),
         {6, 21, 2026}},
        {"Jerusalem 44 minutes after sunset, by 42",
         "Asia/Jerusalem",
         DayBegins::SunsetPlus42,
         At({6, 21, 2026}, 20, 32),
         {6, 22, 2026}},
        {"Jerusalem 44 minutes after sunset, by 50",
         "Asia/Jerusalem",
         DayBegins::SunsetPlus50,
         At({6, 21, 2026}, 20, 32),
         {6, 21, 2026}},
        {"Jerusalem 70 minutes after sunset, by 72",
         "Asia/Jerusalem",
         DayBegins::SunsetPlus72,
         At({6, 21, 2026}, 20, 58),
         {6, 21, 2026}},
        {"Jerusalem 74 minutes after sunset, by 72",
         "Asia/Jerusalem",
         DayBegins::SunsetPlus72,
         At({6, 21, 2026}, 21, 2),
         {6, 22, 2026}},
        {"Reykjavik: 72 minutes after the sunset of the 21st is 01:16 on the 22nd",
         "Atlantic/Reykjavik",
         DayBegins::SunsetPlus72,
         At({6, 22, 2026}, 1, 0),
         {6, 21, 2026}},
        {"Reykjavik: no three medium stars at midsummer, midnight instead",
         "Atlantic/Reykjavik",
         DayBegins::ThreeStars,
         At({6, 21, 2026}, 23, 59),
         {6, 21, 2026},
         DayRuleFallback::SunStaysUp},
        {"midnight keeps the civil day",
         "Asia/Jerusalem",
         DayBegins::Midnight,
         At({6, 21, 2026}, 23, 59),
         {6, 21, 2026}},
        {"New York on the day clocks go forward, before sunset (18:54)",
         "America/New_York",
         DayBegins::Sunset,
         At({3, 8, 2026}, 18, 52),
         {3, 8, 2026}},
        {"New York on the day clocks go forward, after sunset",
         "America/New_York",
         DayBegins::Sunset,
         At({3, 8, 2026}, 18, 57),
         {3, 9, 2026}},
        {"Melbourne on the day clocks go back, after sunset (18:08)",
         "Australia/Melbourne",
         DayBegins::Sunset,
         At({4, 5, 2026}, 18, 11),
         {4, 6, 2026}},
        {"Reykjavik: the sunset of the 21st falls at 00:04, still to come",
         "Atlantic/Reykjavik",
         DayBegins::Sunset,
         At({6, 22, 2026}, 0, 1),
         {6, 21, 2026}},
        {"Reykjavik: after that sunset",
         "Atlantic/Reykjavik",
         DayBegins::Sunset,
         At({6, 22, 2026}, 0, 7),
         {6, 22, 2026}},
        {"Reykjavik: no nightfall at midsummer, midnight instead",
         "Atlantic/Reykjavik",
         DayBegins::Nightfall,
         At({6, 21, 2026}, 23, 59),
         {6, 21, 2026},
         DayRuleFallback::SunStaysUp},
        {"stored polar place: midnight sun",
         "Europe/Oslo",
         DayBegins::Sunset,
         At({6, 21, 2026}, 23, 0),
         {6, 21, 2026},
         DayRuleFallback::SunStaysUp,
         78.22,
         15.65},
        {"Tromso in polar night: the sun does not rise, midnight instead",
         "Europe/Oslo",
         DayBegins::Sunset,
         At({12, 21, 2026}, 12, 0),
         {12, 21, 2026},
         DayRuleFallback::SunStaysDown,
         69.65,
         18.96},
        {"Tromso on the first evening after polar night, before its sunset",
         "Europe/Oslo",
         DayBegins::Sunset,
         At({1, 15, 2026}, 11, 0),
         {1, 15, 2026},
         DayRuleFallback::None,
         69.65,
         18.96},
        {"Tromso on the first evening after polar night, after its sunset",
         "Europe/Oslo",
         DayBegins::Sunset,
         At({1, 15, 2026}, 16, 0),
         {1, 16, 2026},
         DayRuleFallback::None,
         69.65,
         18.96},
        {"McMurdo in June: no nightfall, for the sun never gets up to it",
         "Antarctica/McMurdo",
         DayBegins::Nightfall,
         At({6, 21, 2026}, 12, 0),
         {6, 21, 2026},
         DayRuleFallback::SunStaysDown,
         -77.85,
         166.67},
        {"stored place over the zone's city: Eilat sets before Jerusalem",
         "Asia/Jerusalem",
         DayBegins::Sunset,
         At({6, 21, 2026}, 19, 46),
         {6, 22, 2026},
         DayRuleFallback::None,
         29.5577,
         34.9519},
        {"a zone without a city",
         "Etc/UTC",
         DayBegins::Sunset,
         At({6, 21, 2026}, 23, 0),
         {6, 21, 2026},
         DayRuleFallback::NoPlace},
    };
    for (const Case& c : cases) {
        ScopedZone zone(c.zone);
        // Clears the rule and the coordinates of the row before. Without it the place stored for
        // one row would carry over, and the last row, whose zone has no city, would find a place
        // after all.
        ResetReaderState();
        gReader.settings.dayBegins = c.rule;
        if (c.latitude != 0 || c.longitude != 0) {
            // Settings hold millionths of a degree as integers: 29.5577 becomes 29,557,700. lround
            // matters because the product of a decimal fraction may land just under the whole
            // number, and a bare cast would then lose one unit. Even 180 degrees fits easily in 32
            // bits.
            gReader.settings.latitude = static_cast<int32_t>(std::lround(c.latitude * 1e6));
            gReader.settings.longitude = static_cast<int32_t>(std::lround(c.longitude * 1e6));
        }
        SetLocalClockStart(c.now);
        // Taken after the zone, the rule, the place and the clock are all set, since the decision
        // depends on all four. The checks that follow ask for the same day by other routes, so
        // that the date, the reader's current day and the calendar can't drift apart.
        const DayDecision d = DecideToday();
        EXPECT_EQ(d.today, c.today) << c.name;
        EXPECT_EQ(d.fallback, c.fallback) << c.name;
        EXPECT_EQ(ReadDeviceDate(), c.today) << c.name;
        SetCurrentDay(0, 1);
        EXPECT_EQ(gReader.day.fixedDay, DayNumber(c.today)) << c.name;
        CalendarState calendar;
        OpenCalendar(&calendar, 0);
        EXPECT_EQ(calendar.today, DayNumber(c.today)) << c.name << ": the calendar's today mark";
    }
}

TEST_F(DayRule, FixedDateHasNoTimeOfDay) {
    // A zone with a city is chosen on purpose: the place is known, so the missing time of day is
    // the only possible reason for the fallback.
    ScopedZone zone("Asia/Jerusalem");
    gReader.settings.dayBegins = DayBegins::Sunset;
    SetFixedLocalDate(GregorianDate{6, 21, 2026});
    // With a date alone there is no telling which side of sunset it is, so the date is given back
    // as it stands and, as the last check shows, there is no next change to wait for.
    EXPECT_EQ(ReadDeviceDate(), (GregorianDate{6, 21, 2026}));
    EXPECT_EQ(DecideToday().fallback, DayRuleFallback::NoTime);
    EXPECT_EQ(MillisecondsToNextToday(), std::nullopt);
}

// The timer of the day that follows the clock is set for the sun's moment, not for midnight.
TEST_F(DayRule, NextChangeIsTheEveningOrMidnight) {
    ScopedZone zone("Asia/Jerusalem");
    struct Case {
        const char* name;
        DayBegins rule;
        LocalTime now;
        // The wait allowed, in minutes from `now`. From 19:40 to a sunset between 19:47 and 19:48
        // is 7 to 8 minutes, with one more to spare. The row after sunset expects nearly a full
        // day, as sunset moves only slightly from one June day to the next.
        int64_t lowMinutes, highMinutes;
    } cases[] = {
        {"before sunset: at sunset (19:47-19:48)", DayBegins::Sunset, At({6, 21, 2026}, 19, 40), 7,
         9},
        {"after sunset: tomorrow's sunset", DayBegins::Sunset, At({6, 21, 2026}, 19, 50),
         24 * 60 - 3, 24 * 60 + 1},
        {"before nightfall (20:29-20:30)", DayBegins::Nightfall, At({6, 21, 2026}, 20, 0), 29, 31},
        {"midnight", DayBegins::Midnight, At({6, 21, 2026}, 23, 0), 60, 60},
    };
    for (const Case& c : cases) {
        gReader.settings.dayBegins = c.rule;
        SetLocalClockStart(c.now);
        const std::optional<int64_t> ms = MillisecondsToNextToday();
        ASSERT_TRUE(ms) << c.name;
        // The lower bound gives way by a second, so a clock that moves on between being set and
        // being asked still passes. The midnight row has equal bounds and so accepts 3,599,000 to
        // 3,600,000 ms.
        EXPECT_GE(*ms, c.lowMinutes * 60'000 - 1000) << c.name;
        EXPECT_LE(*ms, c.highMinutes * 60'000) << c.name;
    }
    gReader.settings.dayBegins = DayBegins::Sunset;
    // One clock time serves all three sentences, and only the rule changes between them. The
    // sunset shown as 19:48 and the 42 minutes added to it agree with the 20:30 of the second
    // sentence.
    SetLocalClockStart(At({6, 21, 2026}, 19, 40));
    EXPECT_EQ(NextChangeText(DecideToday(), {6, 21, 2026}),
              "The next day begins at sunset, 19:48.");
    gReader.settings.dayBegins = DayBegins::SunsetPlus42;
    EXPECT_EQ(NextChangeText(DecideToday(), {6, 21, 2026}),
              "The next day begins 42 minutes after sunset, at 20:30.");
    gReader.settings.dayBegins = DayBegins::ThreeStars;
    EXPECT_EQ(NextChangeText(DecideToday(), {6, 21, 2026}),
              "The next day begins at nightfall by three medium stars, 20:22.");
}

TEST(TimeZonePlace, PrincipalCityOfTheZone) {
    // `listed` is the name under which the coordinates were found, which differs from `zone` for
    // an old name: US/Eastern is answered by America/New_York. Seconds are written out where the
    // listed position has them, unlike the whole-minute places used for the sunsets.
    struct Case {
        const char* zone;
        bool found;
        double latitude, longitude;
        const char* listed;
    } cases[] = {
        {"Asia/Jerusalem", true, 31 + 46 / 60.0 + 50 / 3600.0, 35 + 13 / 60.0 + 26 / 3600.0,
         "Asia/Jerusalem"},
        {"America/New_York", true, 40 + 42 / 60.0 + 51 / 3600.0, -(74 + 0 / 60.0 + 23 / 3600.0),
         "America/New_York"},
        {"Australia/Melbourne", true, -(37 + 49 / 60.0), 144 + 58 / 60.0, "Australia/Melbourne"},
        // Only zone.tab lists it: zone1970.tab folds it into another zone.
        {"Atlantic/Reykjavik", true, 64 + 9 / 60.0, -(21 + 51 / 60.0), "Atlantic/Reykjavik"},
        // Old names, links of tzdata.zi.
        {"Asia/Tel_Aviv", true, 31 + 46 / 60.0 + 50 / 3600.0, 35 + 13 / 60.0 + 26 / 3600.0,
         "Asia/Jerusalem"},
        {"US/Eastern", true, 40 + 42 / 60.0 + 51 / 3600.0, -(74 + 0 / 60.0 + 23 / 3600.0),
         "America/New_York"},
        {"Etc/UTC", false, 0, 0, ""},
        {"Nowhere/Atlantis", false, 0, 0, ""},
        {"", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const std::optional<ZonePlace> place = FindZonePlace(c.zone);
        // Stops the test if a place is missing where one is expected, or found where none should
        // be; the rows without a place then leave the loop before the optional is read.
        ASSERT_EQ(place.has_value(), c.found) << c.zone;
        if (!place) continue;
        // Far tighter than any rounding of the printed minutes or seconds would allow, so a
        // dropped seconds field fails: 50 seconds of arc are about 0.014 degrees.
        EXPECT_NEAR(place->latitude, c.latitude, 1e-9) << c.zone;
        EXPECT_NEAR(place->longitude, c.longitude, 1e-9) << c.zone;
        EXPECT_EQ(place->zone, c.listed) << c.zone;
    }
}

TEST(TimeZonePlace, LocalZoneFromTzTheLinkOrTheFile) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("dayleaf-zone-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Both paths point into the temporary directory, so the outcome doesn't depend on how the
    // machine running the test has its own zone set.
    ZoneFiles files;
    files.localtimeLink = (dir / "localtime").string();
    files.timezoneFile = (dir / "timezone").string();
    // The rows show the order of the sources: TZ wins over the link, and the link over the file.
    // An empty TZ counts like an unset one and passes on to the link.
    struct Case {
        const char* name;
        const char* tz;
        const char* link;      // nullptr: none
        const char* fileLine;  // nullptr: none
        // The bare zone name, with a leading colon, the path up to zoneinfo/ and a posix/
        // directory taken off. A POSIX rule is handed back unchanged; finding no city for it is
        // left to the lookup by name.
        const char* zone;
        const char* from;
    } cases[] = {
        {"TZ", "Asia/Jerusalem", "/usr/share/zoneinfo/Europe/London", nullptr, "Asia/Jerusalem",
         "TZ"},
        {"TZ with a colon", ":America/New_York", nullptr, nullptr, "America/New_York", "TZ"},
        {"TZ as a path", "/usr/share/zoneinfo/Australia/Melbourne", nullptr, nullptr,
         "Australia/Melbourne", "TZ"},
        {"a POSIX rule names no city's zone", "IST-2IDT,M3.4.4/26,M10.5.0", nullptr, nullptr,
         "IST-2IDT,M3.4.4/26,M10.5.0", "TZ"},
        {"the link", nullptr, "/usr/share/zoneinfo/Europe/London", "Asia/Jerusalem",
         "Europe/London", "localtime"},
        {"a relative link", "", "../usr/share/zoneinfo/posix/Atlantic/Reykjavik", nullptr,
         "Atlantic/Reykjavik", "localtime"},
        {"the file when there is no link", nullptr, nullptr, "America/Guayaquil\n",
         "America/Guayaquil", "timezone"},
        {"nothing", nullptr, nullptr, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        // Both are removed first because create_symlink fails on a path that exists, and a file
        // from the row before would answer for a row that has none. Removing a link leaves its
        // target alone, and removing a path that isn't there is no error.
        std::filesystem::remove(files.localtimeLink);
        std::filesystem::remove(files.timezoneFile);
        // The target need not exist: the relative one leads nowhere from the temporary directory.
        // The zone name therefore has to come from the link's own text, not from following it.
        if (c.link) std::filesystem::create_symlink(c.link, files.localtimeLink);
        // The temporary stream is closed at the end of the statement, so the line is on disk
        // before FindLocalZone reads it. The newline in the row's text must not end up in the
        // name.
        if (c.fileLine) std::ofstream(files.timezoneFile) << c.fileLine;
        const ZoneName found = FindLocalZone(c.tz, files);
        EXPECT_EQ(found.name, c.zone) << c.name;
        // Looks for a part of the description only, so a full path may stand there. In the row
        // with nothing set the part is empty, which is found in any string, so that row really
        // tests the name alone.
        EXPECT_NE(found.from.find(c.from), std::string::npos) << c.name << ": " << found.from;
    }
    std::filesystem::remove_all(dir);
    // The place the reader uses follows TZ.
    ScopedZone zone("Asia/Jerusalem");
    // Drops any stored coordinates, which would otherwise come before the zone's city and make
    // fromSettings true.
    ResetReaderState();
    const DayPlace place = DayPlaceInUse();
    EXPECT_TRUE(place.known);
    EXPECT_FALSE(place.fromSettings);
    EXPECT_NEAR(place.place.latitude, 31.7806, 1e-4);
    EXPECT_NEAR(place.place.longitude, 35.2239, 1e-4);
}

TEST(TimeZonePlace, Iso6709Coordinates) {
    // Latitude takes two digits of degrees and longitude three, each followed by minutes and
    // optional seconds: +314650 is 31 + 46/60 + 50/3600. The rejected rows have, in order, a
    // longitude with too few digits, a latitude over 90, 60 minutes, no leading sign, and no text.
    struct Case {
        const char* text;
        bool valid;
        double latitude, longitude;
    } cases[] = {
        {"+314650+0351326", true, 31 + 46 / 60.0 + 50 / 3600.0, 35 + 13 / 60.0 + 26 / 3600.0},
        {"-3749+14458", true, -(37 + 49 / 60.0), 144 + 58 / 60.0},
        {"+6409-02151", true, 64 + 9 / 60.0, -(21 + 51 / 60.0)},
        {"+3146+351", false, 0, 0},
        {"+9146+03513", false, 0, 0},
        {"+3160+03513", false, 0, 0},
        {"314650+0351326", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        ASSERT_EQ(ParseIso6709(c.text, &lat, &lon), c.valid) << c.text;
        // The outputs are looked at only after a successful parse; this test sets no rule for what
        // a failed one leaves in them.
        if (!c.valid) continue;
        EXPECT_NEAR(lat, c.latitude, 1e-9) << c.text;
        EXPECT_NEAR(lon, c.longitude, 1e-9) << c.text;
    }
}

TEST(StoredDayRule, NamesAndCoordinates) {
    DayBegins rule = DayBegins::Midnight;
    EXPECT_TRUE(DayBeginsFromName(u"nightfall", &rule));
    EXPECT_EQ(rule, DayBegins::Nightfall);
    // Names are matched without regard to case, but as a whole: the longer "sunsets" is refused
    // below.
    EXPECT_TRUE(DayBeginsFromName(u"Sunset", &rule));
    EXPECT_EQ(rule, DayBegins::Sunset);
    EXPECT_FALSE(DayBeginsFromName(u"sunsets", &rule));
    EXPECT_FALSE(DayBeginsFromName(u"dusk", &rule));
    // Still the value of the last name that was accepted: a refused name must leave the caller's
    // rule alone.
    EXPECT_EQ(rule, DayBegins::Sunset);
    EXPECT_EQ(DayBeginsName(DayBegins::Sunset), "sunset");
    // Stored files hold the numbers through `settings get` too: the first three keep theirs.
    struct Named {
        DayBegins rule;
        // Written out as numbers so that inserting or reordering an enumerator fails here, before
        // it could change the meaning of values already stored.
        int number;
        const char16_t* name;
    } named[] = {
        {DayBegins::Midnight, 0, u"midnight"},      {DayBegins::Sunset, 1, u"sunset"},
        {DayBegins::Nightfall, 2, u"nightfall"},    {DayBegins::ThreeStars, 3, u"three-stars"},
        {DayBegins::SunsetPlus42, 4, u"sunset+42"}, {DayBegins::SunsetPlus50, 5, u"sunset+50"},
        {DayBegins::SunsetPlus72, 6, u"SUNSET+72"},
    };
    for (const Named& n : named) {
        DayBegins read = DayBegins::Midnight;
        EXPECT_TRUE(DayBeginsFromName(n.name, &read));
        EXPECT_EQ(read, n.rule);
        EXPECT_EQ(static_cast<int>(n.rule), n.number);
        // The round trip: the name that is written out must be read back as the same rule.
        // Widening it character by character works because the names are plain ASCII.
        EXPECT_TRUE(DayBeginsFromName(
            std::u16string(DayBeginsName(n.rule).begin(), DayBeginsName(n.rule).end()), &read));
        EXPECT_EQ(read, n.rule);
    }
    // The minutes after the plus are part of a fixed name and are not parsed as a number, so only
    // the offsets in the table are known.
    EXPECT_FALSE(DayBeginsFromName(u"sunset+", &rule));
    EXPECT_FALSE(DayBeginsFromName(u"sunset+60", &rule));

    // `value` is in millionths of a degree and `shown` is the text made from it, which may differ
    // from what was typed: "+35" comes back as "35" and ".5" as "0.5". A seventh decimal is
    // rounded away, so 12.12345678 becomes 12,123,457. The limit itself is allowed, as -180 shows,
    // while 90.000001 is one unit too many.
    struct Case {
        const char16_t* text;
        int32_t limit;
        bool valid;
        int32_t value;
        const char* shown;
    } cases[] = {
        {u"31.7806", kMaxLatitude, true, 31'780'600, "31.7806"},
        {u"-0.22", kMaxLatitude, true, -220'000, "-0.22"},
        {u"+35", kMaxLongitude, true, 35'000'000, "35"},
        {u"-180", kMaxLongitude, true, -180'000'000, "-180"},
        {u"12.12345678", kMaxLongitude, true, 12'123'457, "12.123457"},
        {u".5", kMaxLatitude, true, 500'000, "0.5"},
        {u"90.000001", kMaxLatitude, false, 0, ""},
        {u"181", kMaxLongitude, false, 0, ""},
        {u"31,78", kMaxLatitude, false, 0, ""},
        {u"31.7N", kMaxLatitude, false, 0, ""},
        {u"-", kMaxLatitude, false, 0, ""},
        {u"", kMaxLatitude, false, 0, ""},
        {u"99999999999999", kMaxLatitude, false, 0, ""},
    };
    for (const Case& c : cases) {
        // A mark that no valid row expects, so that the check below can tell an untouched output
        // from one set to zero.
        int32_t value = 7;
        const std::u16string_view text(c.text);
        ASSERT_EQ(ParseCoordinate(text, c.limit, &value), c.valid)
            << std::string(text.begin(), text.end());
        if (!c.valid) {
            // A refused text must leave the output as it was, including the one whose digits are
            // far too many for 32 bits.
            EXPECT_EQ(value, 7);
            continue;
        }
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(CoordinateText(value), c.shown);
    }
}

}  // namespace
