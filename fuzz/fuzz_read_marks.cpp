// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary "Read <year>" and "Skip <year>" values as the registry holds them: the load must stay
// inside the values' bytes, take only whole cycles and leave every other value as it stands
// through a save, and what the save writes must load back the same. Input: records of a 16-bit
// year, a type byte (0x20: a skip value), a length byte and that many bytes; then the days to
// mark or skip (16-bit offsets from today).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "calendar/hebrew_calendar.h"
#include "calendar/study_progress.h"
#include "platform/headless/memory_registry.h"
#include "settings/setting_store.h"
#include "state/reader_state.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

const FixedDay kToday = GregorianToFixed(12, 27, 2026);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScopedService<MemoryRegistry> registry;
    ResetReaderState();
    size_t at = 0;
    int records = 0;
    while (at + 4 <= size && records < 40) {
        const int year = 5700 + (data[at] | data[at + 1] << 8) % 200;
        const uint8_t type = data[at + 2];
        size_t length = data[at + 3];
        at += 4;
        if (length > size - at) length = size - at;
        // Now and then a spelling of the name that is not the canonical one.
        std::string name = CycleValueName(year);
        if (type & 0x80) name = "read " + std::to_string(year);
        if ((type & 0xC0) == 0x40) name = "Read 0" + std::to_string(year);
        if (type & 0x20) name = "Skip" + name.substr(4);
        registry.service.Set(SettingsKey, name, type & 0x0F,
                             std::vector<uint8_t>(data + at, data + at + length));
        at += length;
        ++records;
    }
    const MemoryRegistry before = registry.service;

    StudyProgress& progress = gReader.progress;
    LoadStudyProgress(&progress);
    for (const CycleMarks& c : progress.cycles) {
        Check(c.bits.size() == CycleBytes(CycleOfYear(c.year)));
    }
    for (; at + 2 <= size; at += 2) {
        const int offset = (data[at] | data[at + 1] << 8) - 0x8000;
        const FixedDay day = kToday + offset;
        if (offset & 2) {
            const bool skipDamaged = IsSkipCycleDamaged(progress, day);
            const bool skipped = SetDaySkipped(&progress, day, (offset & 1) == 0);
            Check(skipped != skipDamaged);
            Check(!IsDaySkipped(progress, day) || !IsDayRead(progress, day));
            continue;
        }
        const bool wasDamaged = IsCycleDamaged(progress, day);
        const bool set = SetDayRead(&progress, day, (offset & 1) == 0);
        Check(set != wasDamaged);
        if (set) Check(IsDayRead(progress, day) == ((offset & 1) == 0));
    }
    const CycleStanding s = StandingOf(progress, kToday, kToday);
    Check(s.read + s.missed <= s.counted);
    Check(static_cast<int32_t>(s.missedDays.size()) == s.missed);
    const FixedDay unread = FirstUnreadDay(progress, kToday);
    Check(unread == 0 || (unread <= kToday && !IsDayRead(progress, unread)));
    Check(DaysBehind(progress, kToday) >= 0);
    Check(s.read + s.missed + s.skipped <= s.counted);
    const FixedDay caughtUp = CaughtUpDay(progress, kToday, 2);
    Check(caughtUp >= kToday);
    const CycleYear year = YearOf(progress, kToday, kToday);
    int32_t days = 0;
    for (const CycleMonth& m : year.months) days += m.days;
    Check(days == year.standing.cycle.length && year.days.size() == static_cast<size_t>(days));

    const StudyProgress held = progress;
    SaveStudyProgress(&progress, kToday);
    // Every value that did not load as a whole cycle is as it was.
    std::vector<std::string> damaged = held.damaged;
    damaged.insert(damaged.end(), held.skips.damaged.begin(), held.skips.damaged.end());
    for (const std::string& name : damaged) {
        const MemoryRegistryValue* now = registry.service.FindValue(SettingsKey, name);
        const MemoryRegistryValue* then = before.FindValue(SettingsKey, name);
        Check(now && then && now->type == then->type && now->data == then->data);
    }
    StudyProgress again;
    LoadStudyProgress(&again);
    const int32_t oldest = CycleOfDay(kToday).year - (kKeptCycles - 1);
    for (const CycleMarks& c : held.cycles) {
        if (c.year < oldest) continue;
        const StudyCycle cycle = CycleOfYear(c.year);
        for (int32_t i = 0; i < cycle.length; i += 7) {
            Check(IsDayRead(again, cycle.first + i) == IsDayRead(held, cycle.first + i));
        }
    }
    for (const CycleMarks& c : held.skips.cycles) {
        if (c.year < oldest) continue;
        const StudyCycle cycle = CycleOfYear(c.year);
        for (int32_t i = 0; i < cycle.length; i += 7) {
            Check(IsDaySkipped(again, cycle.first + i) == IsDaySkipped(held, cycle.first + i));
        }
    }
    ResetReaderState();
    return 0;
}
