// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf-cli search: every lesson holding a piece of text, in study-year order, with the next
// day it is read on and a line of context around each hit.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "clipboard/plain_text.h"
#include "content/edition_kind.h"
#include "content/lesson_store.h"
#include "platform/clock.h"
#include "textview/find_text.h"
#include "textview/lesson_text.h"
#include "textview/search.h"
#include "tools/cli/commands.h"

namespace {

// Every id of the schedule is read within a few years; nineteen cover a whole leap-year cycle.
constexpr int32_t kLookAheadDays = 19 * 385;
constexpr size_t kContextBytes = 36;  // on each side of a hit

// Sort key of a lesson in the study year that begins on 19 Kislev; the day-31 lesson of
// Cheshvan or Kislev comes right after day 30.
int32_t StudyYearKey(LessonId id) {
    const int32_t day = id & 0x1F;
    return 2 * StudyYearPosition((id >> 8) & 0xF, std::min(day, 30)) + (day == 31 ? 1 : 0);
}

// The first day from `today` on, within the look-ahead, on which each lesson id is read.
class ReadingDays {
public:
    explicit ReadingDays(FixedDay today) {
        days_.fill(0);
        for (FixedDay f = today; f < today + kLookAheadDays; ++f) {
            FixedDay& slot = days_[ScheduleLessonId(FixedToHebrew(f)) & 0x1FFF];
            if (slot == 0) slot = f;
        }
    }
    FixedDay First(LessonId id) const { return days_[id & 0x1FFF]; }

private:
    std::array<FixedDay, 0x2000> days_;
};

struct Found {
    LessonId id;
    std::vector<std::string> contexts;  // one line per hit, ready to print
};

// A line of context around the hit at text[hit, hit + length), inside its paragraph
// text[begin, end), cut at word boundaries.
std::string ContextLine(std::span<const uint8_t> text, uint32_t begin, uint32_t end, uint32_t hit,
                        size_t length, bool highlight) {
    while (begin < hit && text[begin] == ' ') ++begin;
    uint32_t from =
        hit > begin + kContextBytes ? hit - static_cast<uint32_t>(kContextBytes) : begin;
    uint32_t to = static_cast<uint32_t>(std::min<size_t>(end, hit + length + kContextBytes));
    if (from > begin) {
        while (from < hit && text[from - 1] != ' ') ++from;
    }
    if (to < end) {
        while (to > hit + length && text[to] != ' ') --to;
    }
    std::string line = "    ";
    if (from > begin) line += "\xE2\x80\xA6";
    line += LessonBytesToTerminal(text.subspan(from, hit - from));
    if (highlight) line += "\x1B[1m";
    line += LessonBytesToTerminal(text.subspan(hit, length));
    if (highlight) line += "\x1B[0m";
    line += LessonBytesToTerminal(text.subspan(hit + length, to - hit - length));
    if (to < end) line += "\xE2\x80\xA6";
    return line;
}

// Every hit of the lesson, overlapping ones included, each with its line of context. One walk
// over the paragraphs, so a lesson with many hits costs no more than one with a few.
std::vector<std::string> HitsInLesson(std::span<const uint8_t> text,
                                      std::span<const uint8_t> needle, bool matchCase,
                                      bool highlight) {
    std::vector<std::string> contexts;
    if (FindInText(text, 0, needle, matchCase) == 0) return contexts;
    ParagraphWalk walk(text);
    Paragraph p;
    while (walk.Next(&p)) {
        if (IsRuleStyle(p.style)) continue;
        const std::span<const uint8_t> body = text.subspan(p.textOffset, p.textLength);
        for (size_t at = 0; at + needle.size() <= body.size(); ++at) {
            const std::span<const uint8_t> rest = body.subspan(at);
            const std::optional<size_t> hit =
                matchCase ? FindExactly(rest, needle) : FindIgnoringCase(rest, needle);
            if (!hit) break;
            at += *hit;
            contexts.push_back(ContextLine(text, p.textOffset, p.textOffset + p.textLength,
                                           static_cast<uint32_t>(p.textOffset + at), needle.size(),
                                           highlight));
        }
    }
    return contexts;
}

}  // namespace

int RunSearchCommand(std::span<const std::string_view> args) {
    bool matchCase = false;
    std::vector<std::string_view> words;
    bool options = true;  // until "--"
    for (std::string_view arg : args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "--match-case") {
            matchCase = true;
        } else {
            words.push_back(arg);
        }
    }
    if (words.size() != 1 || words[0].empty()) {
        std::fprintf(stderr,
                     "dayleaf-cli search: give one piece of text to find, e.g. "
                     "dayleaf-cli search [--match-case] \"the light\"\n");
        return 2;
    }
    const std::optional<std::string> needle = TerminalToLessonBytes(words[0]);
    if (!needle) {
        std::fprintf(stderr,
                     "dayleaf-cli search: \"%.*s\" holds characters that no lesson can contain "
                     "(the lessons are Latin-1 and Windows-1252 text)\n",
                     static_cast<int>(words[0].size()), words[0].data());
        return 2;
    }
    const std::span<const uint8_t> needleBytes(reinterpret_cast<const uint8_t*>(needle->data()),
                                               needle->size());

    // The lessons of one kind of cycle, as the reader's search walks them: today's kind when
    // this edition carries it, else the kind it carries. Months 1-13, days 1-31; ids without a
    // lesson are passed over.
    const GregorianDate todayCivil = ReadDeviceDate();
    const FixedDay today = GregorianToFixed(todayCivil.month, todayCivil.day, todayCivil.year);
    const bool leapToday = IsLeapCycleDate(FixedToHebrew(today));
    const LessonId cycleBit =
        (EditionCarriesCycle(leapToday) ? leapToday : !leapToday) ? kLeapCycleBit : 0;
    const bool highlight = isatty(STDOUT_FILENO) && std::getenv("NO_COLOR") == nullptr;
    std::vector<Found> found;
    for (int32_t month = 1; month <= 13; ++month) {
        for (int32_t day = 1; day <= 31; ++day) {
            const auto id = static_cast<LessonId>(cycleBit | (month * 256 + day));
            const LessonText text = LoadLesson(id);
            if (!text) continue;
            std::vector<std::string> contexts =
                HitsInLesson(text.span(), needleBytes, matchCase, highlight);
            if (!contexts.empty()) found.push_back({id, std::move(contexts)});
        }
    }
    if (found.empty()) {
        std::fprintf(stderr, "dayleaf-cli search: \"%.*s\" is in no lesson%s\n",
                     static_cast<int>(words[0].size()), words[0].data(),
                     matchCase ? " (matching case)" : "");
        return 1;
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return StudyYearKey(a.id) < StudyYearKey(b.id);
    });

    const ReadingDays reading(today);
    for (const Found& f : found) {
        const FixedDay day = reading.First(f.id);
        if (day != 0) {
            const HebrewDate hebrew = FixedToHebrew(day);
            const GregorianDate civil = FixedToGregorian(day);
            uint8_t title[sizeof(CurrentDay::dateTitle)] = {};
            const int32_t length = FormatDateTitle(hebrew, title);
            std::printf("%.*s\t%04d-%02d-%02d\t0x%04X\n", static_cast<int>(length),
                        reinterpret_cast<const char*>(title), static_cast<int>(civil.year),
                        static_cast<int>(civil.month), static_cast<int>(civil.day),
                        static_cast<unsigned>(f.id));
        } else {
            std::printf("(no day in the next 19 years)\t-\t0x%04X\n", static_cast<unsigned>(f.id));
        }
        for (const std::string& line : f.contexts) std::printf("%s\n", line.c_str());
    }
    return 0;
}
