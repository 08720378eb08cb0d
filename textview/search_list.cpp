// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The listing of every hit: the walk in study-year order, the reading days and the context lines.
#include "textview/search_list.h"

#include <algorithm>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "content/lesson_store.h"
#include "settings/settings_model.h"
#include "textview/find_text.h"
#include "textview/lesson_text.h"
#include "textview/lesson_view.h"
#include "textview/navigation.h"
#include "textview/search.h"

// Builds a listing of search hits in resumable steps and takes the reader to a chosen one.
// StartSearchList fixes the order of lesson ids and the table of reading days, and must run before
// ContinueSearchList, which moves the cursor `searched` through that order and appends the lessons
// that hold the needle. SearchListMatches tells whether a finished or half-made list still fits
// the text, rule, date and edition. GoToListedHit moves to the listed day through GoToDay and
// compares the bytes again before marking them.
SearchList gSearchList;

namespace {

// Every id of the schedule is read within a few years; nineteen cover a whole leap-year cycle.
constexpr int32_t kLookAheadDays = 19 * 385;
constexpr uint32_t kContextBytes = 36;  // on each side of a hit
constexpr LessonId kIdMask = 0x1FFF;

FixedDay DeviceToday() {
    const GregorianDate civil = ReadDeviceDate();
    return GregorianToFixed(civil.month, civil.day, civil.year);
}

// When the edition lacks today's kind of cycle, the opposite kind is taken, so one listing never
// mixes the two.
LessonId CycleBitFor(FixedDay today) {
    const bool leapToday = IsLeapCycleDate(FixedToHebrew(today));
    return (EditionCarriesCycle(leapToday) ? leapToday : !leapToday) ? kLeapCycleBit : 0;
}

// The hit at text[hit, hit + length) inside its paragraph text[begin, end).
HitContext ContextOf(std::span<const uint8_t> text, uint32_t begin, uint32_t end, uint32_t hit,
                     uint32_t length) {
    while (begin < hit && text[begin] == ' ') ++begin;
    uint32_t from = hit > begin + kContextBytes ? hit - kContextBytes : begin;
    uint32_t to = std::min(end, hit + length + kContextBytes);
    if (from > begin) {
        while (from < hit && text[from - 1] != ' ') ++from;
    }
    if (to < end) {
        while (to > hit + length && text[to] != ' ') --to;
    }
    HitContext context;
    context.offset = hit;
    context.lineStart = from;
    context.lineLength = static_cast<uint16_t>(to - from);
    context.fingerprint = HitFingerprint(text.subspan(hit, length));
    context.hitBegin = static_cast<uint16_t>(hit - from);
    context.hitEnd = static_cast<uint16_t>(hit - from + length);
    context.cutBefore = from > begin;
    context.cutAfter = to < end;
    return context;
}

}  // namespace

// The lessons a few rows on screen come from, at most: decoded once for all their rows.
struct HitLineCache {
    static constexpr size_t kLessons = 4;
    struct Kept {
        LessonId id = 0;
        LessonText text;
    };
    Kept kept[kLessons];
    size_t next = 0;  // the slot to take next
};

uint32_t HitFingerprint(std::span<const uint8_t> bytes) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (const uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

std::string_view HitLine(const SearchList& list, const ListedLesson& lesson,
                         const HitContext& hit) {
    if (list.edition != gEditionKind || list.text != gSettings.text) return {};
    if (!list.lines) list.lines = std::make_shared<HitLineCache>();
    HitLineCache& cache = *list.lines;
    const LessonText* text = nullptr;
    for (const HitLineCache::Kept& k : cache.kept) {
        if (k.text && k.id == lesson.id) text = &k.text;
    }
    if (!text) {
        HitLineCache::Kept& slot = cache.kept[cache.next];
        cache.next = (cache.next + 1) % HitLineCache::kLessons;
        slot.id = lesson.id;
        slot.text = LoadLesson(lesson.id);
        text = &slot.text;
    }
    const std::span<const uint8_t> bytes = text->span();
    if (hit.lineStart > bytes.size() || hit.lineLength > bytes.size() - hit.lineStart ||
        hit.hitBegin > hit.hitEnd || hit.hitEnd > hit.lineLength) {
        return {};
    }
    return {reinterpret_cast<const char*>(bytes.data() + hit.lineStart), hit.lineLength};
}

// A lesson opens with the line that names the verses it holds.
std::string RangeLine(std::span<const uint8_t> text) {
    ParagraphWalk walk(text);
    Paragraph p;
    if (!walk.Next(&p) || IsRuleStyle(p.style)) return {};
    return {reinterpret_cast<const char*>(text.data() + p.textOffset), p.textLength};
}

// Doubling leaves an odd slot for day 31: in month 8, day 30 gives 780 and day 31 gives 781, just
// before 782 for day 1 of month 9.
int32_t StudyYearKey(LessonId id) {
    const int32_t day = id & 0x1F;
    return 2 * StudyYearPosition((id >> 8) & 0xF, std::min(day, 30)) + (day == 31 ? 1 : 0);
}

void StartSearchList(SearchList* list, std::span<const uint8_t> needle, bool matchCase) {
    *list = SearchList{};
    list->needle.assign(reinterpret_cast<const char*>(needle.data()), needle.size());
    list->matchCase = matchCase;
    list->text = gSettings.text;
    list->today = DeviceToday();
    list->edition = gEditionKind;
    if (needle.empty()) return;

    list->readingDays.assign(kIdMask + 1, 0);
    // Both kinds of cycle carry the same verses, so a hit belongs to a day, and the day to
    // list is the one of the cycle the reader is in, even when it is past: a later reading of
    // the lesson of this kind may lie years ahead while the next cycle reads the same verses.
    const StudyCycle cycle = CycleOfDay(list->today);
    if (list->edition == EditionKind::Complete && IsCalendarCycle(cycle)) {
        for (FixedDay f = cycle.first; f < cycle.first + cycle.length; ++f) {
            const LessonId id = ScheduleLessonId(FixedToHebrew(f));
            list->order.push_back(id);
            list->readingDays[id & kIdMask] = f;
        }
        list->daysOfTodaysCycle = true;
        return;
    }

    // Months 1-13, days 1-31, as the reader's search walks them; ids without a lesson are
    // passed over when they are reached.
    const LessonId cycleBit = CycleBitFor(list->today);
    for (int32_t month = 1; month <= 13; ++month) {
        for (int32_t day = 1; day <= 31; ++day) {
            list->order.push_back(static_cast<LessonId>(cycleBit | (month * 256 + day)));
        }
    }
    std::stable_sort(list->order.begin(), list->order.end(),
                     [](LessonId a, LessonId b) { return StudyYearKey(a) < StudyYearKey(b); });

    for (FixedDay f = list->today; f < list->today + kLookAheadDays; ++f) {
        FixedDay& slot = list->readingDays[ScheduleLessonId(FixedToHebrew(f)) & kIdMask];
        if (slot == 0) slot = f;
    }
}

size_t ContinueSearchList(SearchList* list, size_t ids) {
    const std::span<const uint8_t> needle(reinterpret_cast<const uint8_t*>(list->needle.data()),
                                          list->needle.size());
    const auto length = static_cast<uint32_t>(needle.size());
    size_t added = 0;
    for (; ids > 0 && !SearchListDone(*list); --ids) {
        const LessonId id = list->order[list->searched++];
        const LessonText text = LoadLesson(id);
        if (!text) continue;
        TextHits hits(text.span(), 0, needle, list->matchCase);
        uint32_t hit = hits.Next();
        if (hit == 0) continue;
        ListedLesson lesson;
        lesson.id = id;
        lesson.day = list->readingDays[id & kIdMask];
        lesson.inTodaysCycle = list->daysOfTodaysCycle;
        lesson.rangeLine = RangeLine(text.span());
        const LessonVerses verses = MapLessonVerses(text.span());
        for (; hit != 0; hit = hits.Next()) {
            const Paragraph& p = hits.paragraph();
            lesson.hits.push_back(
                ContextOf(text.span(), p.textOffset, p.textOffset + p.textLength, hit, length));
            lesson.hits.back().verse = VerseAt(verses, hit);
        }
        list->hitCount += lesson.hits.size();
        list->lessons.push_back(std::move(lesson));
        ++added;
    }
    return added;
}

bool SearchListMatches(const SearchList& list, std::span<const uint8_t> needle, bool matchCase) {
    return !needle.empty() && list.matchCase == matchCase && list.edition == gEditionKind &&
           list.text == gSettings.text && list.today == DeviceToday() &&
           std::equal(needle.begin(), needle.end(), list.needle.begin(), list.needle.end(),
                      [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); });
}

void MakeSearchList(SearchList* list, std::span<const uint8_t> needle, bool matchCase) {
    StartSearchList(list, needle, matchCase);
    // Each id takes one step, so the order's size is enough to finish; an empty needle leaves zero
    // steps.
    ContinueSearchList(list, list->order.size());
}

bool GoToListedHit(WindowHost& window, const ListedLesson& lesson, const HitContext& hit,
                   size_t needleLength) {
    if (lesson.day == 0) return false;
    LessonView* view = gLessonView.get();
    const bool shown = gCurrentDay.fixedDay == lesson.day && view && view->text &&
                       (gCurrentDay.lessonId & kIdMask) == (lesson.id & kIdMask);
    if (!shown) {
        GoToDay(window, lesson.day);
        view = gLessonView.get();
        if (gCurrentDay.fixedDay != lesson.day || !view || !view->text) return false;
    }
    // The hit must still be there: the text shown is the one searched only while the lesson's
    // id and the edition are the same.
    const std::span<const uint8_t> text = view->text.span();
    const auto at = static_cast<uint32_t>(hit.offset);
    if ((gCurrentDay.lessonId & kIdMask) != (lesson.id & kIdMask) || at < 2 || at > text.size() ||
        needleLength > text.size() - at ||
        HitFingerprint(text.subspan(at, needleLength)) != hit.fingerprint) {
        return false;
    }
    ShowSearchHit(&window, *view, at, static_cast<uint32_t>(needleLength));
    return true;
}
