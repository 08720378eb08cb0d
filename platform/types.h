// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The small value types that every subsystem shares: lesson ids, day counts and dates.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

using LessonId = uint16_t;  // day in bits 0-4, month in bits 8-11, leap-cycle flag in bit 12
using FixedDay = int32_t;   // day 1 = 1 January of civil year 1 (a Monday); weekday = value mod 7

inline constexpr LessonId IndexLessonId = 31767;  // names the table of contents
inline constexpr LessonId kLeapCycleBit = 0x1000;

// Whether a repaint clears the background first.
enum class Background { Keep, Erase };

// Hebrew months: Nisan = 1 ... Elul = 6, Tishrei = 7 ... Adar (Adar I) = 12, Adar II = 13.
struct HebrewDate {
    int32_t month = 0;
    int32_t day = 0;
    int32_t year = 0;
    friend bool operator==(const HebrewDate&, const HebrewDate&) = default;
};

struct GregorianDate {
    int32_t month = 0;  // 1-12
    int32_t day = 0;
    int32_t year = 0;
    friend bool operator==(const GregorianDate&, const GregorianDate&) = default;
};
