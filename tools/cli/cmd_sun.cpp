// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli sun: the place the sun is reckoned at, the evening's moment under each rule, and
// which Hebrew date now is under each rule of when the day begins.
#include <cmath>
#include <cstdio>
#include <string>

#include "calendar/current_day.h"
#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "platform/clock.h"
#include "platform/translation.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"

namespace {

// Builds the rows that RunSunCommand prints, in a fixed order: warnings, place, date, evening
// moments, clock, then the Hebrew date by each rule and by the reader's own setting. A date given
// as argument moves only the "Date" row and the evening moments. The Hebrew dates follow the
// clock, so they stay with today whatever date was asked for. Row does the aligning and translates
// the label it is given, while the other helpers return finished text.
std::string DateText(GregorianDate d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string HebrewText(GregorianDate civil) {
    // The buffer has the size of the title field in CurrentDay. Only the length FormatDateTitle
    // returns is passed on, so the zeros after the title are not printed.
    uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
    const int32_t length =
        FormatDateTitle(FixedToHebrew(GregorianToFixed(civil.month, civil.day, civil.year)), title);
    // The month's name may be no ASCII: the terminal's characters, not lesson bytes.
    return LessonBytesToTerminal({title, static_cast<size_t>(length)}) + " (" + DateText(civil) +
           ")";
}

void Row(const char* name, const std::string& value) {
    // Padded by characters, not bytes: a translated label may hold accented letters.
    const std::string label = TrC(name);
    size_t characters = 0;
    // A UTF-8 continuation byte has the form 10xxxxxx and is not counted: "é" is two bytes but one
    // character.
    for (const unsigned char c : label) characters += (c & 0xC0) != 0x80;
    // The subtraction is unsigned and would wrap for a label over 14 characters, hence the test
    // first. A 5-character label gets 9 spaces; one of 14 or more gets just the space in the
    // format.
    const int pad = characters < 14 ? static_cast<int>(14 - characters) : 0;
    std::printf("%s%*s %s\n", label.c_str(), pad, "", value.c_str());
}

// "Sunset", "Nightfall", "Three stars", "Sunset+42"
std::string MomentLabel(DayBegins rule) {
    if (rule == DayBegins::ThreeStars) return Tr8("Three stars");
    std::string name(DayBeginsName(rule));
    // Plain ASCII arithmetic, which needs a lowercase first letter: 's' (115) - 97 + 65 gives 'S'
    // (83). It comes before Tr8 because the capitalised English label is what gets translated.
    if (!name.empty()) name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return Tr8(name);
}

// The moment to the minute, with its date when the evening falls after midnight.
std::string MomentText(GregorianDate date, GeoPlace place, DayBegins rule) {
    // Seconds, or empty when the rule has no moment that evening. Rounding goes to the nearest
    // minute, halves upwards: 89 s past a minute mark becomes 60, 90 s becomes 120.
    const std::optional<double> at = EveningInstant(date, place, rule);
    if (!at) return Fill8(Tr8("none: %1"), {NoEveningText(date, place, rule)});
    // Rounded to the minute, as almanacs give it.
    const LocalTime local =
        LocalTimeAtInstant(static_cast<int64_t>(std::floor(*at / 60 + 0.5)) * 60);
    std::string text = ClockText(local);
    // Compared after rounding, so a moment at 23:59:40 shows as 00:00 with the next day's date.
    if (local.date != date) text += " (" + DateText(local.date) + ")";
    return text;
}

}  // namespace

int RunSunCommand(std::span<const std::string_view> args) {
    if (args.size() > 1) {
        std::fprintf(stderr, "%s", TrC("dayleaf-cli sun: takes at most one date\n"));
        return 2;
    }
    const ClockReading clock = ReadLocalClock();
    GregorianDate date = clock.now.date;
    if (!args.empty()) {
        const std::optional<GregorianDate> given = ParseCivilDate(args[0]);
        // The year is looked at only when parsing succeeded; both 1900 and 2100 are accepted.
        if (!given || given->year < 1900 || given->year > 2100) {
            std::fprintf(stderr,
                         TrC("dayleaf-cli sun: \"%.*s\" is not a real date of the form "
                             "YYYY-MM-DD in the years 1900-2100\n"),
                         static_cast<int>(args[0].size()), args[0].data());
            return 2;
        }
        date = *given;
    }

    const DayPlace place = DayPlaceInUse();
    for (const char* name : {"DayBegins", "Latitude", "Longitude"}) {
        if (WasNotTaken(name)) {
            std::printf(TrC("(the stored %s cannot be read: it is left as it is, and not used)\n"),
                        name);
        }
    }
    Row("Place", place.known ? PlaceCoordinatesText(place.place) + ", " + PlaceSourceText(place)
                             : Fill8(Tr8("none: %1"), {PlaceSourceText(place)}));
    Row("Date", DateText(date));
    // Without a known place there is nothing to reckon from, so the rows stay but show a dash.
    for (DayBegins rule : kEveningRules) {
        Row(MomentLabel(rule).c_str(), place.known ? MomentText(date, place.place, rule) : "-");
    }
    if (clock.timeKnown) {
        // Integer division cuts to the minute begun, unlike the rounded evening moments:
        // 45,296,789 ms (12:34:56) becomes 45,240,000, shown as 12:34.
        Row("Now", DateText(clock.now.date) + " " +
                       ClockText(LocalTime{{}, clock.now.msOfDay / 60'000 * 60'000}) +
                       (clock.unixMs ? "" : " (DAYLEAF_TODAY)"));
    } else {
        Row("Now",
            DateText(clock.now.date) + Tr8(" (DAYLEAF_TODAY: a date without a time of day)"));
    }
    // The cast relies on the DayBegins values running from 0 to kDayBeginsCount - 1 without gaps.
    for (int i = 0; i < kDayBeginsCount; ++i) {
        const auto rule = static_cast<DayBegins>(i);
        const std::string label = Fill8(Tr8("By %1"), {DayBeginsName(rule)});
        // With no time of day, no rule can tell whether the evening has passed, so each row shows
        // the Hebrew date of the civil date itself.
        if (!clock.timeKnown) {
            Row(label.c_str(), HebrewText(clock.now.date));
            continue;
        }
        const DayDecision d = DecideDay(clock.now, rule, place);
        std::string text = HebrewText(d.today);
        if (d.fallback != DayRuleFallback::None)
            text += " (" + FallbackText(d.fallback, rule) + ")";
        Row(label.c_str(), text);
    }
    // DecideToday gets neither the clock nor the place read above. The rule named beside its
    // answer comes from gReader.settings, which must therefore be loaded before this command runs.
    const DayDecision chosen = DecideToday();
    std::string text = Fill8(Tr8("%1: today is %2. "),
                             {DayBeginsName(gReader.settings.dayBegins), HebrewText(chosen.today)});
    if (chosen.fallback != DayRuleFallback::None) {
        text += FallbackText(chosen.fallback, gReader.settings.dayBegins) + " ";
    }
    Row("DayBegins", text + NextChangeText(chosen, clock.now.date));
    return 0;
}
