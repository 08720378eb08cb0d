// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The days read of each study cycle, their registry values and the read rule.
#include "calendar/study_progress.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/registry.h"
#include "platform/translation.h"
#include "settings/setting_store.h"

// Keeps one bit per day for lessons read and another for lessons skipped, and works out from them
// what is missed, the streaks and the catch-up day. Reads and Skips wrap the two sets in the same
// MarkLists form, so LoadMarks, SaveMarks, IsMarked and SetMark serve both. A day becomes a cycle
// year plus an offset from the cycle's first day, and that offset picks the bit. LoadStudyProgress
// has to come before any marking: it replaces what is held, and SetMark knows a damaged cycle only
// by the names the load put aside. SaveStudyProgress later merges just the changed bits into the
// stored values.
StudyProgress gStudyProgress;

namespace {

constexpr std::string_view kNamePrefix = "Read ";

constexpr std::string_view kSkipPrefix = "Skip ";

// One kind of mark as it is held: the read marks or the skips.
struct MarkLists {
    std::string_view prefix;
    // These are references into the StudyProgress, so the struct must not outlive it, and a const
    // MarkLists still lets its holder change the vectors.
    std::vector<CycleMarks>& cycles;
    std::vector<std::string>& damaged;
    std::vector<std::string>& stored;
};

MarkLists Reads(StudyProgress* p) { return {kNamePrefix, p->cycles, p->damaged, p->stored}; }
MarkLists Skips(StudyProgress* p) {
    return {kSkipPrefix, p->skips.cycles, p->skips.damaged, p->skips.stored};
}
// Lets the const queries build the same MarkLists as the writers. This holds only while those
// queries stay with FindCycle, IsDamagedYear and IsMarked, which change nothing; passing the
// result to SetMark or SaveMarks would alter a const object.
StudyProgress* Mutable(const StudyProgress& p) { return const_cast<StudyProgress*>(&p); }

std::string ValueName(std::string_view prefix, int32_t year) {
    return std::string(prefix) + std::to_string(year);
}

int32_t YearOfName(std::string_view prefix, std::string_view name) {
    // One to four digits must follow the prefix, so a year found lies in 1 to 9999 and 0 is free
    // to mean that the name is not of this kind.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4) return 0;
    if (!RegistryNamesEqual(name.substr(0, prefix.size()), prefix)) return 0;
    const std::string_view digits = name.substr(prefix.size());
    if (digits[0] == '0') return 0;
    int32_t year = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        year = year * 10 + (c - '0');
    }
    return year;
}

// The pointer leads into the vector and is good only until a cycle is added or erased.
CycleMarks* FindCycle(const MarkLists& marks, int32_t year) {
    for (CycleMarks& c : marks.cycles) {
        if (c.year == year) return &c;
    }
    return nullptr;
}

bool IsDamagedYear(const MarkLists& marks, int32_t year) {
    // Compares against the name built from the year rather than parsing each damaged name, by the
    // registry's own rule for equal names.
    const std::string name = ValueName(marks.prefix, year);
    for (const std::string& d : marks.damaged) {
        if (RegistryNamesEqual(d, name)) return true;
    }
    return false;
}

bool BitOf(const CycleMarks& marks, int32_t index) {
    const auto byte = static_cast<size_t>(index) / 8;
    // A byte beyond the bitmap reads as unmarked. Day index 10, for example, is bit 2 of byte 1.
    return byte < marks.bits.size() && (marks.bits[byte] >> (index % 8) & 1) != 0;
}

// Whether stored bytes hold exactly the cycle's days and nothing past its last.
bool IsWholeCycle(const StudyCycle& cycle, const uint8_t* bytes, uint32_t size) {
    if (size != CycleBytes(cycle)) return false;
    // A cycle of 354 days takes 45 bytes, or 360 bits, leaving 6 spare. The mask is then 0xFF
    // shifted by 2, 0xFC, and the last byte may use only its two lowest bits, for days 352 and
    // 353.
    const int32_t spare = static_cast<int32_t>(size) * 8 - cycle.length;
    if (spare == 0) return true;
    const auto mask = static_cast<uint8_t>(0xFF << (8 - spare));
    return (bytes[size - 1] & mask) == 0;
}

// The first day ever marked among the cycles held; 0 when none is.
FixedDay FirstMarkedDay(const StudyProgress& progress) {
    FixedDay first = 0;
    for (const CycleMarks& c : progress.cycles) {
        const StudyCycle cycle = CycleOfYear(c.year);
        // The cycles are in no particular order, so the scan cannot stop at the first hit; it can
        // only pass over a cycle that begins no earlier than the day already found. Skips play no
        // part here: a skip alone does not start the counting.
        if (first != 0 && cycle.first >= first) continue;
        for (int32_t i = 0; i < cycle.length; ++i) {
            if (BitOf(c, i)) {
                first = cycle.first + i;
                break;
            }
        }
    }
    return first;
}

}  // namespace

StudyCycle CycleOfYear(int32_t year) {
    const FixedDay first = HebrewToFixed(9, 19, year);
    // Taking the difference of two start days lets the varying lengths of Cheshvan and Kislev and
    // a leap year's extra month come out right, and makes each cycle end the day before the next
    // begins.
    return {year, first, HebrewToFixed(9, 19, year + 1) - first};
}

StudyCycle CycleOfDay(FixedDay day) { return CycleOfYear(StudyCycleYear(FixedToHebrew(day))); }

bool IsCalendarCycle(const StudyCycle& cycle) {
    return IsCalendarDay(cycle.first) && IsCalendarDay(cycle.first + cycle.length - 1);
}

std::string CycleValueName(int32_t year) { return ValueName(kNamePrefix, year); }
int32_t CycleYearOfName(std::string_view name) { return YearOfName(kNamePrefix, name); }
std::string SkipValueName(int32_t year) { return ValueName(kSkipPrefix, year); }
int32_t SkipYearOfName(std::string_view name) { return YearOfName(kSkipPrefix, name); }

namespace {

void LoadMarks(const MarkLists& marks, const std::vector<std::string>& names) {
    marks.cycles.clear();
    marks.damaged.clear();
    marks.stored.clear();
    for (const std::string& name : names) {
        const int32_t year = YearOfName(marks.prefix, name);
        // Names of the other kind, and unrelated settings, also give 0, which is why both passes
        // can go through the same full list of names.
        if (year == 0) continue;
        uint32_t size = 0;
        CheckedPtr<uint8_t> bytes = ReadSettingBlob(name, nullptr, &size);
        if (!bytes) continue;  // gone, or unreadable (noted as not taken)
        const StudyCycle cycle = CycleOfYear(year);
        // A second value for the same cycle (another spelling of the name) is none of ours to
        // choose between: both stay.
        if (!IsCalendarCycle(cycle) || !IsWholeCycle(cycle, bytes.get(), size) ||
            FindCycle(marks, year) || IsDamagedYear(marks, year)) {
            marks.damaged.push_back(name);
            NoteNotTaken(name);
            // Drops the value accepted earlier for this year, if there was one, so neither of two
            // rival values supplies marks. FindCycle no longer sees the year after this, and the
            // IsDamagedYear test above is what turns away a third.
            std::erase_if(marks.cycles, [year](const CycleMarks& c) { return c.year == year; });
            continue;
        }
        std::vector<uint8_t> bits(bytes.get(), bytes.get() + size);
        // The bits go in twice: one copy to be edited, the other as the base SaveMarks compares
        // with to find what this run changed.
        marks.cycles.push_back({year, bits, false, bits});
        marks.stored.push_back(name);
    }
}

}  // namespace

void LoadStudyProgress(StudyProgress* progress) {
    const std::vector<std::string> names = SettingValueNames();
    LoadMarks(Reads(progress), names);
    LoadMarks(Skips(progress), names);
}

namespace {

// Today's cycle is one of those kept, hence the minus 1: with today in cycle 5787 the oldest kept
// is 5787 - 29 = 5758.
int32_t OldestKeptYear(FixedDay today) { return CycleOfDay(today).year - (kKeptCycles - 1); }

}  // namespace

FixedDay FirstKeptDay(FixedDay today) { return CycleOfYear(OldestKeptYear(today)).first; }

namespace {

bool SaveMarks(const MarkLists& marks, FixedDay today) {
    bool ok = true;
    const int32_t oldestKept = OldestKeptYear(today);
    const std::string_view prefix = marks.prefix;
    for (const std::string& name : marks.stored) {
        // DeleteSetting stands before ok so that it still runs for the remaining names after one
        // deletion has failed.
        if (YearOfName(prefix, name) < oldestKept) ok = DeleteSetting(name) && ok;
    }
    std::erase_if(marks.stored, [oldestKept, prefix](const std::string& n) {
        return YearOfName(prefix, n) < oldestKept;
    });
    std::erase_if(marks.cycles, [oldestKept](const CycleMarks& c) { return c.year < oldestKept; });
    for (CycleMarks& c : marks.cycles) {
        if (!c.changed) continue;
        const StudyCycle cycle = CycleOfYear(c.year);
        std::vector<uint8_t> before = c.saved;
        // A cycle first marked in this run has an empty base; filled up with zeros, it makes each
        // marked day count as newly set.
        before.resize(c.bits.size(), 0);
        // Only the days this run changed: marks that others saved meanwhile stay.
        std::vector<uint8_t> set(c.bits.size()), cleared(c.bits.size());
        bool any = false;
        for (size_t i = 0; i < c.bits.size(); ++i) {
            // In four bits: with 0110 as the base and 0011 now, set is 0001 and cleared is 0100.
            // If the stored value has meanwhile become 1110, the edit below gives 1011, and the
            // top bit that somebody else set survives.
            set[i] = static_cast<uint8_t>(c.bits[i] & ~before[i]);
            cleared[i] = static_cast<uint8_t>(before[i] & ~c.bits[i]);
            any = any || set[i] != 0 || cleared[i] != 0;
        }
        // A mark set and then cleared again raises the changed flag but leaves no difference, so
        // nothing is written.
        if (!any) {
            c.changed = false;
            continue;
        }
        const std::string name = ValueName(prefix, c.year);
        // Captures copies, so the edit does not depend on the loop's variables or on the cycle's
        // bits staying as they are.
        const RegistryEdit edit = [cycle, set, cleared](const RegistryValueData* current,
                                                        RegistryValueData* out) {
            std::vector<uint8_t> bits(set.size(), 0);
            if (current) {
                // Besides spotting damage, this guarantees that the stored bytes are as many as
                // set and cleared hold, which the loop below relies on when it indexes them.
                if (!IsWholeCycle(cycle, current->data.data(),
                                  static_cast<uint32_t>(current->data.size()))) {
                    return false;  // damaged meanwhile: not ours to replace
                }
                bits = current->data;
            }
            for (size_t i = 0; i < bits.size(); ++i) {
                bits[i] = static_cast<uint8_t>((bits[i] | set[i]) & ~cleared[i]);
            }
            *out = {kRegBinary, std::move(bits)};
            return true;
        };
        if (EditSetting(name, edit)) {
            // Only an accepted edit moves the base forward. After a refusal both the flag and the
            // old base stay, so the next save works out the same changes again.
            c.changed = false;
            c.saved = c.bits;
            // Recording the name lets a later save delete the value once its cycle is too old,
            // without another load.
            if (std::find(marks.stored.begin(), marks.stored.end(), name) == marks.stored.end()) {
                marks.stored.push_back(name);
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

bool IsMarked(const MarkLists& lists, FixedDay day) {
    if (!IsCalendarDay(day)) return false;
    const StudyCycle cycle = CycleOfDay(day);
    const CycleMarks* marks = FindCycle(lists, cycle.year);
    return marks && BitOf(*marks, day - cycle.first);
}

bool SetMark(const MarkLists& lists, FixedDay day, bool on) {
    if (!IsCalendarDay(day)) return false;
    const StudyCycle cycle = CycleOfDay(day);
    if (!IsCalendarCycle(cycle) || IsDamagedYear(lists, cycle.year)) return false;
    CycleMarks* marks = FindCycle(lists, cycle.year);
    if (!marks) {
        // A cycle not held has no marks, so clearing one already succeeds and no empty cycle is
        // created.
        if (!on) return true;
        marks = &lists.cycles.emplace_back();
        marks->year = cycle.year;
        marks->bits.assign(CycleBytes(cycle), 0);
    }
    const int32_t index = day - cycle.first;
    uint8_t& byte = marks->bits[static_cast<size_t>(index) / 8];
    const auto bit = static_cast<uint8_t>(1u << (index % 8));
    const auto now = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
    // Setting a mark that is already there leaves the flag alone, so ProgressChanged does not
    // report a save as due for it.
    if (now != byte) {
        byte = now;
        marks->changed = true;
    }
    return true;
}

}  // namespace

bool SaveStudyProgress(StudyProgress* progress, FixedDay today) {
    const bool reads = SaveMarks(Reads(progress), today);
    // The skips are saved even when saving the reads failed; testing reads first would cut that
    // second save off.
    return SaveMarks(Skips(progress), today) && reads;
}

bool IsCycleDamaged(const StudyProgress& progress, FixedDay day) {
    return IsCalendarDay(day) && IsDamagedYear(Reads(Mutable(progress)), CycleOfDay(day).year);
}

bool IsDayRead(const StudyProgress& progress, FixedDay day) {
    return IsMarked(Reads(Mutable(progress)), day);
}

bool SetDayRead(StudyProgress* progress, FixedDay day, bool read) {
    return SetMark(Reads(progress), day, read);
}

bool IsSkipCycleDamaged(const StudyProgress& progress, FixedDay day) {
    return IsCalendarDay(day) && IsDamagedYear(Skips(Mutable(progress)), CycleOfDay(day).year);
}

bool IsDaySkipped(const StudyProgress& progress, FixedDay day) {
    return !IsDayRead(progress, day) && IsMarked(Skips(Mutable(progress)), day);
}

bool SetDaySkipped(StudyProgress* progress, FixedDay day, bool skipped) {
    // A day read has nothing to skip; its skip would only come back should its mark be cleared.
    if (skipped && IsDayRead(*progress, day)) return IsCalendarCycle(CycleOfDay(day));
    return SetMark(Skips(progress), day, skipped);
}

bool HasSkipMark(const StudyProgress& progress, FixedDay day) {
    return IsMarked(Skips(Mutable(progress)), day);
}

bool SetSkipMark(StudyProgress* progress, FixedDay day, bool on) {
    return SetMark(Skips(progress), day, on);
}

bool ProgressChanged(const StudyProgress& progress) {
    const auto changed = [](const CycleMarks& c) { return c.changed; };
    return std::any_of(progress.cycles.begin(), progress.cycles.end(), changed) ||
           std::any_of(progress.skips.cycles.begin(), progress.skips.cycles.end(), changed);
}

FixedDay CountingStart(const StudyProgress& progress, FixedDay today) {
    const StudyCycle cycle = CycleOfDay(today);
    const FixedDay first = FirstMarkedDay(progress);
    // A first mark that lies after today, from reading ahead, is treated like no mark at all, so
    // no earlier day counts as missed.
    if (first == 0 || first > today) return today;
    return std::max(first, cycle.first);
}

CycleStanding StandingOf(const StudyProgress& progress, FixedDay inCycle, FixedDay today) {
    CycleStanding s;
    s.cycle = CycleOfDay(inCycle);
    const FixedDay last = s.cycle.first + s.cycle.length - 1;
    const FixedDay first = FirstMarkedDay(progress);
    s.countFrom = first == 0 || first > today ? today : std::max(first, s.cycle.first);
    // For a cycle yet to come this puts countFrom after through, so the loop below does not run
    // and counted stays 0. A past cycle without any mark ends the same way, because countFrom is
    // today, beyond its last day.
    s.countFrom = std::max(s.countFrom, s.cycle.first);
    s.through = std::min(today, last);
    for (FixedDay d = s.countFrom; d <= s.through; ++d) {
        ++s.counted;
        if (IsDayRead(progress, d)) {
            ++s.read;
        } else if (IsDaySkipped(progress, d)) {
            ++s.skipped;
            s.skippedDays.push_back(d);
        } else if (d < today) {
            ++s.missed;
            s.missedDays.push_back(d);
        }
    }
    for (FixedDay ahead = std::max(today + 1, s.cycle.first); ahead <= last; ++ahead) {
        if (IsDayRead(progress, ahead)) ++s.readAhead;
    }
    // The streak runs back from today whatever cycle was asked for. An unread today does not break
    // it, but a skipped day does, since only read marks carry it on.
    FixedDay d = IsDayRead(progress, today) ? today : today - 1;
    while (IsCalendarDay(d) && IsDayRead(progress, d)) {
        ++s.streak;
        --d;
    }
    return s;
}

int32_t DaysBehind(const StudyProgress& progress, FixedDay today) {
    int32_t behind = 0;
    for (FixedDay d = CountingStart(progress, today); d < today; ++d) {
        if (!IsDayRead(progress, d) && !IsDaySkipped(progress, d)) ++behind;
    }
    return behind;
}

FixedDay FirstUnreadDay(const StudyProgress& progress, FixedDay today) {
    for (FixedDay d = CountingStart(progress, today); d <= today; ++d) {
        if (!IsDayRead(progress, d) && !IsDaySkipped(progress, d)) return d;
    }
    return 0;
}

FixedDay CaughtUpDay(const StudyProgress& progress, FixedDay today, int32_t pace) {
    if (pace < 2 || !IsCalendarDay(today)) return 0;
    // Due by the end of a day: the days behind, and every day from today to it not yet read or
    // skipped. Read at `pace` a day, they are all read on the first day the reading meets them.
    int64_t due = DaysBehind(progress, today);
    for (FixedDay d = today; IsCalendarDay(d); ++d) {
        if (!IsDayRead(progress, d) && !IsDaySkipped(progress, d)) ++due;
        // With 3 days behind, a pace of 2 and nothing read ahead, today has 4 due against 2 read,
        // tomorrow 5 against 4, and the day after 6 against 6, so that day is returned. With
        // nothing behind, 2 against 1 returns today at once.
        if (int64_t{pace} * (d - today + 1) >= due) return d;
    }
    return 0;
}

namespace {

// A day's standing when counting in its cycle begins on countFrom.
DayStanding StandingFrom(const StudyProgress& progress, FixedDay day, FixedDay today,
                         FixedDay countFrom) {
    // The marks are tested before the dates, so a day read ahead, or read before counting began,
    // shows as Read and not as Ahead or NotCounted.
    if (IsDayRead(progress, day)) return DayStanding::Read;
    if (IsDaySkipped(progress, day)) return DayStanding::Skipped;
    if (day > today) return DayStanding::Ahead;
    if (day == today) return DayStanding::Today;
    return day >= countFrom ? DayStanding::Missed : DayStanding::NotCounted;
}

}  // namespace

DayStanding StandingOfDay(const StudyProgress& progress, FixedDay day, FixedDay today) {
    return StandingFrom(progress, day, today, StandingOf(progress, day, today).countFrom);
}

CycleYear YearOf(const StudyProgress& progress, FixedDay inCycle, FixedDay today) {
    CycleYear y;
    // Worked out once for the whole cycle; calling StandingOfDay for each day would walk the cycle
    // again every time just to get countFrom.
    y.standing = StandingOf(progress, inCycle, today);
    y.currentStreak = y.standing.streak;
    const StudyCycle& cycle = y.standing.cycle;
    y.days.reserve(static_cast<size_t>(cycle.length));
    int32_t run = 0;
    for (int32_t i = 0; i < cycle.length; ++i) {
        const FixedDay d = cycle.first + i;
        const HebrewDate date = FixedToHebrew(d);
        // The cycle opens on 19 Kislev, not on the first of a month, so the empty list is what
        // starts the first month.
        if (y.months.empty() || date.day == 1) {
            // Uses the date's own year, since the Hebrew year changes at Tishrei within the cycle.
            // The choice matters for month 12, which is Adar or Adar I, and for month 13, which
            // only the leap table has.
            const bool leap = IsHebrewLeapYear(date.year);
            CycleMonth m;
            m.firstDate = date;
            m.first = d;
            m.name = TrBytes(leap ? kHebrewMonthNamesLeap[date.month]
                                  : kHebrewMonthNamesCommon[date.month]);
            y.months.push_back(m);
        }
        const DayStanding standing = StandingFrom(progress, d, today, y.standing.countFrom);
        y.days.push_back(standing);
        CycleMonth& month = y.months.back();
        ++month.days;
        if (standing == DayStanding::Read) {
            ++month.read;
            y.longestStreak = std::max(y.longestStreak, ++run);
        } else {
            run = 0;
        }
    }
    return y;
}

int32_t FormatStandingTitle(const uint8_t* title, int32_t length, int32_t behind, uint8_t* out,
                            int32_t capacity) {
    if (capacity <= 0) return 0;
    // The terminating 0 needs a byte too: a title of 10 bytes does not fit a capacity of 10 but
    // does fit 11.
    if (length <= 0 || length >= capacity) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, title, static_cast<size_t>(length));
    out[length] = 0;
    if (behind <= 0) return length;
    char suffix[32];
    // The middle dot as a lesson byte, the words in the reader's language.
    const std::string words = Utf8ToWindows1252(Fill8(Tr8("%1 behind"), {std::to_string(behind)}));
    const int n = std::snprintf(suffix, sizeof suffix, " \xB7 %s", words.c_str());
    if (n <= 0 || length + n >= capacity) return length;
    std::memcpy(out + length, suffix, static_cast<size_t>(n) + 1);
    return length + n;
}

ReadObservation ObserveReading(StudyProgress* progress, FixedDay day, LessonId lesson,
                               bool endShown, int64_t nowMs) {
    ReadWatch& w = progress->watch;
    // Another day or lesson starts a fresh watch, with no time running and nothing counted yet.
    if (w.day != day || w.lesson != lesson) w = ReadWatch{day, lesson};
    ReadObservation result;
    if (!endShown || day == 0 || !progress->automatic || w.counted) {
        // Scrolling away from the end restarts the wait, so separate glimpses do not add up. The
        // counted flag stays, so a mark the reader clears during this showing is not set again.
        if (!endShown) w.endShownSinceMs = -1;
        return result;
    }
    if (w.endShownSinceMs < 0) w.endShownSinceMs = nowMs;
    const int64_t waited = nowMs - w.endShownSinceMs;
    // If the end appeared at 10000 ms, a call at 11200 has waited 1200 and asks to be run again in
    // 1800; a call at 13000 goes on to mark the day.
    if (waited < kReadDwellMs) {
        result.checkInMs = kReadDwellMs - waited;
        return result;
    }
    // Set before the attempt and whatever its outcome, so a damaged cycle is reported as refused
    // once per showing and not on each later call.
    w.counted = true;
    if (!IsDayRead(*progress, day)) {
        result.marked = SetDayRead(progress, day, true);
        result.refused = !result.marked && IsCycleDamaged(*progress, day);
    }
    return result;
}

FixedDay TodayFixedDay() {
    const GregorianDate today = ReadDeviceDate();
    return GregorianToFixed(today.month, today.day, today.year);
}

int64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before the multiplication, which would overflow a 32-bit time_t after
    // about 25 days.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
