// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli ics: the schedule as an iCalendar file, one event a day, for any calendar program.
#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/day_rule.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "platform/time_zone.h"
#include "platform/translation.h"
#include "resources/texts.h"
#include "state/reader_state.h"
#include "tools/cli/commands.h"
#include "tools/cli/ics_text.h"
#include "tools/cli/progress_text.h"

namespace {

// Builds a whole calendar in memory for a run of consecutive civil dates and writes it to standard
// output in one piece at the end, with messages going to standard error. RunIcsCommand settles the
// options first, then asks LessonOf for the words of each date and DayStart for the instants that
// bound it. Events carry times only when the rule is not midnight and the place is known;
// otherwise they last all day. Timed events use local clock readings backed by the TimeZoneLines
// block when the zone has a name, and UTC when it has none.
constexpr int32_t kDefaultDays = 30;
// Also bounds the work of ZoneSpans, which steps hour by hour: 3660 days and the margins around
// them come to about 88,000 steps.
constexpr int32_t kMostDays = 3660;
// Counts only lines that begin with a digit; the range line comes on top of these.
constexpr int kVersesInDescription = 3;

// Returns the exit status, so that a caller can print the reason and leave in one statement.
int Usage(const std::string& why) {
    std::fprintf(stderr, TrC("dayleaf-cli ics: %s\n"), why.c_str());
    return 2;
}

// Goes through the day number, so month and year ends carry over: 2026-12-31 plus 1 gives
// 2027-01-01. A negative count goes back, as DayStart needs.
GregorianDate AddDays(GregorianDate date, int32_t days) {
    return FixedToGregorian(GregorianToFixed(date.month, date.day, date.year) + days);
}

std::string Digits(GregorianDate d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    return text;
}

// "20260621T194800"
std::string LocalStamp(const struct tm& t) {
    // A tm counts years from 1900 and months from 0, hence the two additions. No zone is written:
    // the caller must know which clock filled t.
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

std::string UtcStamp(time_t at) {
    struct tm t {};
    gmtime_r(&at, &t);
    return LocalStamp(t) + "Z";
}

// Each call fills its own tm, so ZoneSpans can hold the readings of two instants side by side.
struct tm LocalAt(time_t at) {
    struct tm t {};
    localtime_r(&at, &t);
    return t;
}

// The instant of local midnight that begins `date`, or the first instant after it on a day
// that skips midnight.
time_t LocalMidnight(GregorianDate date) {
    struct tm t {};
    t.tm_year = date.year - 1900;
    t.tm_mon = date.month - 1;
    t.tm_mday = date.day;
    // -1 lets mktime work out whether daylight time is in force; a fixed 0 would put midnight an
    // hour off on summer dates.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The lesson of a civil date: its range line and first verses, as UTF-8; false when this
// edition has none for it.
bool LessonOf(GregorianDate civil, std::string* range, std::string* verses) {
    const HebrewDate hebrew = FixedToHebrew(GregorianToFixed(civil.month, civil.day, civil.year));
    if (!EditionCarriesCycle(IsLeapCycleDate(hebrew))) return false;
    LoadFailure failure{};
    const LessonText text = LoadLesson(ScheduleLessonId(hebrew), &failure);
    if (!text) return false;
    const std::string plain = PlainTextToTerminal(LessonToPlainText(text.span(), LineEnd::Lf));
    range->clear();
    verses->clear();
    int found = 0;
    size_t start = 0;
    while (start < plain.size() && found < kVersesInDescription) {
        size_t end = plain.find('\n', start);
        // A last line without a line feed runs to the end of the text; start then lands beyond the
        // size and the loop ends.
        if (end == std::string::npos) end = plain.size();
        const std::string line = plain.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // The first line that is not empty is the range, even if it begins with a digit, because
        // this test comes first. Later lines that do not begin with a digit are passed over.
        if (range->empty()) {
            *range = line;
        } else if (line[0] >= '0' && line[0] <= '9') {
            if (!verses->empty()) *verses += "\n";
            *verses += line;
            ++found;
        }
    }
    // A lesson with a range but no numbered verse still counts, with verses left empty.
    return !range->empty();
}

// The zone's offsets over [from, to): the one in force at `from`, then each change, found by
// halving the hour in which the offset differs.
struct ZoneSpan {
    // The first second at which offset applies; for the first span, simply the start of the period
    // asked for.
    time_t start;
    long offset;  // seconds east of UTC
    // Equal to offset in the first span, which no change precedes.
    long offsetBefore;
    bool daylight;
    std::string abbreviation;
};

std::vector<ZoneSpan> ZoneSpans(time_t from, time_t to) {
    std::vector<ZoneSpan> spans;
    const auto span = [](time_t at, long before) {
        const struct tm t = LocalAt(at);
        return ZoneSpan{at, t.tm_gmtoff, before, t.tm_isdst > 0, t.tm_zone ? t.tm_zone : ""};
    };
    spans.push_back(span(from, LocalAt(from).tm_gmtoff));
    for (time_t at = from; at < to; at += 3600) {
        const time_t next = at + 3600;
        const struct tm a = LocalAt(at), b = LocalAt(next);
        // The daylight flag is compared too, so a change of flag alone also begins a new span.
        if (a.tm_gmtoff == b.tm_gmtoff && a.tm_isdst == b.tm_isdst) continue;
        time_t low = at, high = next;  // the offset of `low` is the old one, of `high` the new
        // The old reading holds at low and the new one at high throughout. An hour of 3600 seconds
        // takes at most 12 halvings, after which high is the first second of the new reading.
        while (high - low > 1) {
            const time_t mid = low + (high - low) / 2;
            const struct tm m = LocalAt(mid);
            if (m.tm_gmtoff == a.tm_gmtoff && m.tm_isdst == a.tm_isdst) {
                low = mid;
            } else {
                high = mid;
            }
        }
        spans.push_back(span(high, a.tm_gmtoff));
    }
    return spans;
}

// "+0300", "-0430"
std::string OffsetText(long seconds) {
    // The sign is taken off first, or both parts would carry their own minus. For example, -16200
    // seconds give 270 minutes, so 4 hours and 30 minutes, written "-0430". Odd seconds are
    // dropped.
    const long minutes = std::labs(seconds) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%c%02ld%02ld", seconds < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return text;
}

void TimeZoneLines(IcsWriter* out, const std::string& zone, time_t from, time_t to) {
    out->Line("BEGIN:VTIMEZONE");
    out->Property("TZID", zone);
    for (const ZoneSpan& s : ZoneSpans(from, to)) {
        const char* kind = s.daylight ? "DAYLIGHT" : "STANDARD";
        out->Line(std::string("BEGIN:") + kind);
        // The onset on the clock that was in force before it.
        out->Line("DTSTART:" + LocalStamp([&] {
                      struct tm t {};
                      // Adding the old offset and then reading the sum as UTC yields the old wall
                      // clock. A change at 01:00:00 UTC from +3600 to +7200 is written as
                      // 02:00:00, whereas localtime_r would already answer 03:00:00.
                      const time_t wall = s.start + s.offsetBefore;
                      gmtime_r(&wall, &t);
                      return t;
                  }()));
        out->Line("TZOFFSETFROM:" + OffsetText(s.offsetBefore));
        out->Line("TZOFFSETTO:" + OffsetText(s.offset));
        if (!s.abbreviation.empty()) out->Property("TZNAME", s.abbreviation);
        out->Line(std::string("END:") + kind);
    }
    out->Line("END:VTIMEZONE");
}

// The instant the rule's day of `civil` begins: the evening before it, or its local midnight
// when that evening does not come.
time_t DayStart(GregorianDate civil, DayBegins rule, const DayPlace& place) {
    if (rule != DayBegins::Midnight && place.known) {
        // The day of 21 June begins on the evening of 20 June, hence the -1. Adding a half before
        // floor rounds to the nearest minute: 19:47:40 becomes 19:48:00, and 19:47:20 becomes
        // 19:47:00.
        if (const std::optional<double> at =
                EveningInstant(AddDays(civil, -1), place.place, rule)) {
            // Rounded to the minute, as almanacs and the sun command give it.
            return static_cast<time_t>(std::floor(*at / 60 + 0.5)) * 60;
        }
    }
    return LocalMidnight(civil);
}

}  // namespace

// Returns 0 when the calendar was written, 2 for a bad option and 4 when the output could not be
// written in full. All options are checked before any output, so a usage error leaves standard
// output empty. When an option is repeated, the last one counts.
int RunIcsCommand(std::span<const std::string_view> args) {
    int32_t days = kDefaultDays;
    std::optional<GregorianDate> from;
    DayBegins rule = gReader.settings.dayBegins;
    size_t i = 0;
    for (; i < args.size() && args[i] != "--"; ++i) {
        const std::string_view flag = args[i];
        // Without an equals sign the whole argument is the name and the value stays empty, which
        // the --days check then refuses.
        const size_t equals = flag.find('=');
        const std::string_view name = flag.substr(0, equals);
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view{} : flag.substr(equals + 1);
        if (name == "--days") {
            char* end = nullptr;
            // strtol needs a closing 0 byte, which a string_view does not promise.
            const std::string text(value);
            const long n = std::strtol(text.c_str(), &end, 10);
            // *end catches trailing characters, as in "12x". A number too large for long comes
            // back as the largest long and fails the upper limit.
            if (text.empty() || *end != 0 || n < 1 || n > kMostDays) {
                return Usage(Fill8(Tr8("--days takes a number of days from 1 to %1, not \"%2\""),
                                   {std::to_string(kMostDays), text}));
            }
            days = static_cast<int32_t>(n);
        } else if (name == "--from") {
            from = ParseCivilDate(value);
            if (!from || from->year < 1900 || from->year > 2100) {
                return Usage(Fill8(Tr8("--from takes a real date of the form YYYY-MM-DD in the "
                                       "years 1900-2100, not \"%1\""),
                                   {value}));
            }
        } else if (name == "--rule") {
            const std::u16string wide(value.begin(), value.end());
            if (!DayBeginsFromName(wide, &rule)) {
                std::string names;
                for (int k = 0; k < kDayBeginsCount; ++k) {
                    names +=
                        (k ? ", " : "") + std::string(DayBeginsName(static_cast<DayBegins>(k)));
                }
                return Usage(Fill8(Tr8("--rule takes one of %1, not \"%2\""), {names, value}));
            }
        }
    }
    // i stands at "--" or at the end, so a closing "--" with nothing after it passes and anything
    // following it is refused.
    if (i + 1 < args.size()) return Usage(Tr8("takes no operands (see --help)"));
    const GregorianDate first = from ? *from : ReadDeviceDate();
    // The first day counts as one of the days: from 2100-12-31, one day is accepted and two are
    // refused.
    if (AddDays(first, days - 1).year > 2100) return Usage(Tr8("the days run past the year 2100"));

    // The place is looked up only for a rule that depends on it.
    const DayPlace place = rule == DayBegins::Midnight ? DayPlace{} : DayPlaceInUse();
    const bool timed = rule != DayBegins::Midnight && place.known;
    if (rule != DayBegins::Midnight && !place.known) {
        std::fprintf(stderr, TrC("dayleaf-cli ics: %s; the events last all day\n"),
                     PlaceSourceText(place).c_str());
    }
    const ZoneName zone = FindLocalZone(std::getenv("TZ"));
    const std::span<const TextEntry> texts = InstalledTexts();
    // The index from the settings is checked against the installed texts before use, since the id
    // becomes part of every UID.
    const std::string textId =
        gReader.settings.text >= 0 && static_cast<size_t>(gReader.settings.text) < texts.size()
            ? std::string(texts[static_cast<size_t>(gReader.settings.text)].id)
            : "web";

    IcsWriter out;
    out.Line("BEGIN:VCALENDAR");
    out.Line("VERSION:2.0");
    out.Line("PRODID:-//Dayleaf//dayleaf-cli ics//EN");
    out.Line("CALSCALE:GREGORIAN");
    out.Property("X-WR-CALNAME", "Dayleaf");
    // Local times name the zone when it has a name; else they are written in UTC.
    const bool zoned = timed && !zone.name.empty();
    if (zoned) {
        // A day of margin on each side puts the first zone entry before the first event and the
        // last one searched for beyond the end of the last event.
        const time_t start = DayStart(first, rule, place) - 86400;
        const time_t end = DayStart(AddDays(first, days + 1), rule, place) + 86400;
        TimeZoneLines(&out, zone.name, start, end);
    }
    // Taken once, so that all events of an export carry the same stamp.
    const std::string stamp = UtcStamp(std::time(nullptr));
    int32_t missing = 0;
    for (int32_t n = 0; n < days; ++n) {
        const GregorianDate civil = AddDays(first, n);
        std::string range, verses;
        if (!LessonOf(civil, &range, &verses)) {
            ++missing;
            continue;
        }
        uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
        const int32_t titleLength = FormatDateTitle(
            FixedToHebrew(GregorianToFixed(civil.month, civil.day, civil.year)), title);
        // UTF-8, as the file is: another language's month names are not ASCII.
        const std::string hebrew = LessonBytesToTerminal({title, static_cast<size_t>(titleLength)});
        out.Line("BEGIN:VEVENT");
        // The day and the text make the event: a later export replaces it, whatever the rule.
        out.Property("UID", Digits(civil) + "-" + textId + "@dayleaf");
        out.Line("DTSTAMP:" + stamp);
        if (timed) {
            const time_t start = DayStart(civil, rule, place);
            // The end comes from the same call that gives the next day its start, so neighbouring
            // events meet without gap or overlap. Their length therefore follows the evenings and
            // clock changes and need not be 24 hours.
            const time_t end = DayStart(AddDays(civil, 1), rule, place);
            if (zoned) {
                // The name here must be the one given as TZID in the zone block, or a calendar
                // program cannot tie the time to its offsets.
                out.Line("DTSTART;TZID=" + IcsParameterValue(zone.name) + ":" +
                         LocalStamp(LocalAt(start)));
                out.Line("DTEND;TZID=" + IcsParameterValue(zone.name) + ":" +
                         LocalStamp(LocalAt(end)));
            } else {
                out.Line("DTSTART:" + UtcStamp(start));
                out.Line("DTEND:" + UtcStamp(end));
            }
        } else {
            out.Line("DTSTART;VALUE=DATE:" + Digits(civil));
            // iCalendar excludes the end date, so a single day, 20260621, ends on 20260622.
            out.Line("DTEND;VALUE=DATE:" + Digits(AddDays(civil, 1)));
        }
        out.Property("SUMMARY", range);
        out.Property("DESCRIPTION", hebrew + "\n\n" + verses);
        // Keeps the events from marking the reader as busy.
        out.Line("TRANSP:TRANSPARENT");
        out.Line("END:VEVENT");
    }
    out.Line("END:VCALENDAR");
    // Left-out days are only reported; the exit status stays 0, even when no event was written.
    if (missing > 0) {
        std::fprintf(
            stderr,
            TrC("dayleaf-cli ics: %d of the %d days have no lesson in this edition (%s) and "
                "are left out\n"),
            static_cast<int>(missing), static_cast<int>(days),
            EditionNameAscii(CurrentEditionKind()).data());
    }
    const std::string& text = out.Text();
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return 4;
    return 0;
}
