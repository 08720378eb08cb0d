// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The days read of each study cycle, their registry values and the read rule.
#include "calendar/study_progress.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calendar/current_day.h"
#include "calendar/hebrew_calendar.h"
#include "platform/registry.h"
#include "settings/setting_store.h"

StudyProgress gStudyProgress;

namespace {

constexpr std::string_view kNamePrefix = "Read ";

CycleMarks* FindCycle(StudyProgress* progress, int32_t year) {
    for (CycleMarks& c : progress->cycles) {
        if (c.year == year) return &c;
    }
    return nullptr;
}

const CycleMarks* FindCycle(const StudyProgress& progress, int32_t year) {
    return FindCycle(const_cast<StudyProgress*>(&progress), year);
}

bool IsDamagedYear(const StudyProgress& progress, int32_t year) {
    const std::string name = CycleValueName(year);
    for (const std::string& d : progress.damaged) {
        if (RegistryNamesEqual(d, name)) return true;
    }
    return false;
}

bool BitOf(const CycleMarks& marks, int32_t index) {
    const auto byte = static_cast<size_t>(index) / 8;
    return byte < marks.bits.size() && (marks.bits[byte] >> (index % 8) & 1) != 0;
}

// Whether stored bytes hold exactly the cycle's days and nothing past its last.
bool IsWholeCycle(const StudyCycle& cycle, const uint8_t* bytes, uint32_t size) {
    if (size != CycleBytes(cycle)) return false;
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
    return {year, first, HebrewToFixed(9, 19, year + 1) - first};
}

StudyCycle CycleOfDay(FixedDay day) { return CycleOfYear(StudyCycleYear(FixedToHebrew(day))); }

bool IsCalendarCycle(const StudyCycle& cycle) {
    return IsCalendarDay(cycle.first) && IsCalendarDay(cycle.first + cycle.length - 1);
}

std::string CycleValueName(int32_t year) { return std::string(kNamePrefix) + std::to_string(year); }

int32_t CycleYearOfName(std::string_view name) {
    if (name.size() <= kNamePrefix.size() || name.size() > kNamePrefix.size() + 4) return 0;
    if (!RegistryNamesEqual(name.substr(0, kNamePrefix.size()), kNamePrefix)) return 0;
    const std::string_view digits = name.substr(kNamePrefix.size());
    if (digits[0] == '0') return 0;
    int32_t year = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        year = year * 10 + (c - '0');
    }
    return year;
}

void LoadStudyProgress(StudyProgress* progress) {
    progress->cycles.clear();
    progress->damaged.clear();
    progress->stored.clear();
    for (const std::string& name : SettingValueNames()) {
        const int32_t year = CycleYearOfName(name);
        if (year == 0) continue;
        uint32_t size = 0;
        CheckedPtr<uint8_t> bytes = ReadSettingBlob(name, nullptr, &size);
        if (!bytes) continue;  // gone, or unreadable (noted as not taken)
        const StudyCycle cycle = CycleOfYear(year);
        // A second value for the same cycle (another spelling of the name) is none of ours to
        // choose between: both stay.
        if (!IsCalendarCycle(cycle) || !IsWholeCycle(cycle, bytes.get(), size) ||
            FindCycle(progress, year) || IsDamagedYear(*progress, year)) {
            progress->damaged.push_back(name);
            NoteNotTaken(name);
            std::erase_if(progress->cycles, [year](const CycleMarks& c) { return c.year == year; });
            continue;
        }
        std::vector<uint8_t> bits(bytes.get(), bytes.get() + size);
        progress->cycles.push_back({year, bits, false, bits});
        progress->stored.push_back(name);
    }
}

namespace {

int32_t OldestKeptYear(FixedDay today) { return CycleOfDay(today).year - (kKeptCycles - 1); }

}  // namespace

FixedDay FirstKeptDay(FixedDay today) { return CycleOfYear(OldestKeptYear(today)).first; }

bool SaveStudyProgress(StudyProgress* progress, FixedDay today) {
    bool ok = true;
    const int32_t oldestKept = OldestKeptYear(today);
    for (const std::string& name : progress->stored) {
        if (CycleYearOfName(name) < oldestKept) ok = DeleteSetting(name) && ok;
    }
    std::erase_if(progress->stored,
                  [oldestKept](const std::string& n) { return CycleYearOfName(n) < oldestKept; });
    std::erase_if(progress->cycles,
                  [oldestKept](const CycleMarks& c) { return c.year < oldestKept; });
    for (CycleMarks& c : progress->cycles) {
        if (!c.changed) continue;
        const StudyCycle cycle = CycleOfYear(c.year);
        std::vector<uint8_t> before = c.saved;
        before.resize(c.bits.size(), 0);
        // Only the days this run changed: marks that others saved meanwhile stay.
        std::vector<uint8_t> set(c.bits.size()), cleared(c.bits.size());
        bool any = false;
        for (size_t i = 0; i < c.bits.size(); ++i) {
            set[i] = static_cast<uint8_t>(c.bits[i] & ~before[i]);
            cleared[i] = static_cast<uint8_t>(before[i] & ~c.bits[i]);
            any = any || set[i] != 0 || cleared[i] != 0;
        }
        if (!any) {
            c.changed = false;
            continue;
        }
        const std::string name = CycleValueName(c.year);
        const RegistryEdit edit = [cycle, set, cleared](const RegistryValueData* current,
                                                        RegistryValueData* out) {
            std::vector<uint8_t> bits(set.size(), 0);
            if (current) {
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
            c.changed = false;
            c.saved = c.bits;
            if (std::find(progress->stored.begin(), progress->stored.end(), name) ==
                progress->stored.end()) {
                progress->stored.push_back(name);
            }
        } else {
            ok = false;
        }
    }
    return ok;
}

bool IsCycleDamaged(const StudyProgress& progress, FixedDay day) {
    return IsCalendarDay(day) && IsDamagedYear(progress, CycleOfDay(day).year);
}

bool IsDayRead(const StudyProgress& progress, FixedDay day) {
    if (!IsCalendarDay(day)) return false;
    const StudyCycle cycle = CycleOfDay(day);
    const CycleMarks* marks = FindCycle(progress, cycle.year);
    return marks && BitOf(*marks, day - cycle.first);
}

bool SetDayRead(StudyProgress* progress, FixedDay day, bool read) {
    if (!IsCalendarDay(day)) return false;
    const StudyCycle cycle = CycleOfDay(day);
    if (!IsCalendarCycle(cycle) || IsDamagedYear(*progress, cycle.year)) return false;
    CycleMarks* marks = FindCycle(progress, cycle.year);
    if (!marks) {
        if (!read) return true;
        marks = &progress->cycles.emplace_back();
        marks->year = cycle.year;
        marks->bits.assign(CycleBytes(cycle), 0);
    }
    const int32_t index = day - cycle.first;
    uint8_t& byte = marks->bits[static_cast<size_t>(index) / 8];
    const auto bit = static_cast<uint8_t>(1u << (index % 8));
    const auto now = static_cast<uint8_t>(read ? byte | bit : byte & ~bit);
    if (now != byte) {
        byte = now;
        marks->changed = true;
    }
    return true;
}

FixedDay CountingStart(const StudyProgress& progress, FixedDay today) {
    const StudyCycle cycle = CycleOfDay(today);
    const FixedDay first = FirstMarkedDay(progress);
    if (first == 0 || first > today) return today;
    return std::max(first, cycle.first);
}

CycleStanding StandingOf(const StudyProgress& progress, FixedDay inCycle, FixedDay today) {
    CycleStanding s;
    s.cycle = CycleOfDay(inCycle);
    const FixedDay last = s.cycle.first + s.cycle.length - 1;
    const FixedDay first = FirstMarkedDay(progress);
    s.countFrom = first == 0 || first > today ? today : std::max(first, s.cycle.first);
    s.countFrom = std::max(s.countFrom, s.cycle.first);
    s.through = std::min(today, last);
    for (FixedDay d = s.countFrom; d <= s.through; ++d) {
        ++s.counted;
        if (IsDayRead(progress, d)) {
            ++s.read;
        } else if (d < today) {
            ++s.missed;
            s.missedDays.push_back(d);
        }
    }
    for (FixedDay ahead = std::max(today + 1, s.cycle.first); ahead <= last; ++ahead) {
        if (IsDayRead(progress, ahead)) ++s.readAhead;
    }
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
        if (!IsDayRead(progress, d)) ++behind;
    }
    return behind;
}

FixedDay FirstUnreadDay(const StudyProgress& progress, FixedDay today) {
    for (FixedDay d = CountingStart(progress, today); d <= today; ++d) {
        if (!IsDayRead(progress, d)) return d;
    }
    return 0;
}

int32_t FormatStandingTitle(const uint8_t* title, int32_t length, int32_t behind, uint8_t* out,
                            int32_t capacity) {
    if (capacity <= 0) return 0;
    if (length <= 0 || length >= capacity) {
        out[0] = 0;
        return 0;
    }
    std::memcpy(out, title, static_cast<size_t>(length));
    out[length] = 0;
    if (behind <= 0) return length;
    char suffix[32];
    const int n = std::snprintf(suffix, sizeof suffix, " \xB7 %d behind", static_cast<int>(behind));
    if (n <= 0 || length + n >= capacity) return length;
    std::memcpy(out + length, suffix, static_cast<size_t>(n) + 1);
    return length + n;
}

ReadObservation ObserveReading(StudyProgress* progress, FixedDay day, LessonId lesson,
                               bool endShown, int64_t nowMs) {
    ReadWatch& w = progress->watch;
    if (w.day != day || w.lesson != lesson) w = ReadWatch{day, lesson};
    ReadObservation result;
    if (!endShown || day == 0 || !progress->automatic || w.counted) {
        if (!endShown) w.endShownSinceMs = -1;
        return result;
    }
    if (w.endShownSinceMs < 0) w.endShownSinceMs = nowMs;
    const int64_t waited = nowMs - w.endShownSinceMs;
    if (waited < kReadDwellMs) {
        result.checkInMs = kReadDwellMs - waited;
        return result;
    }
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
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}
