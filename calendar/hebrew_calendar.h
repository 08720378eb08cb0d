// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Calendar arithmetic: Hebrew (arithmetic calendar) and proleptic Gregorian dates over one
// running day count. Pure integer arithmetic; no argument is checked, and a day beyond its
// month's end counts on into the next month.
#pragma once
#ifndef DAYLEAF_SEES_CALENDAR
#error "calendar/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>

#include "platform/types.h"

inline constexpr int32_t HebrewEpochOffset = 1373429;

bool IsHebrewLeapYear(int32_t year);
int32_t HebrewElapsedDays(int32_t year);
int32_t HebrewYearLength(int32_t year);
bool IsLongCheshvan(int32_t year);
bool IsShortKislev(int32_t year);
int32_t HebrewMonthLength(int32_t month, int32_t year);
FixedDay HebrewToFixed(int32_t month, int32_t day, int32_t year);
HebrewDate FixedToHebrew(FixedDay f);
bool IsCivilLeapYear(int32_t year);
int32_t GregorianDayOfYear(int32_t month, int32_t day, int32_t year);
FixedDay GregorianToFixed(int32_t month, int32_t day, int32_t year);
GregorianDate FixedToGregorian(FixedDay f);
GregorianDate ReadDeviceDate();

// The first Hebrew month FixedToHebrew tries for a day of each civil month (index 0 unused);
// never later in the Hebrew year than the true month from civil year 874 to at least 5000.
// Outside those years FixedToHebrew steps back from it where it is too late, so every day of
// civil years 1-9999 converts correctly.
inline constexpr int32_t kHebrewMonthSearchStart[13] = {0, 9, 10, 11, 12, 1, 2, 3, 4, 7, 7, 7, 8};

// Civil month lengths, common-year row then leap-year row.
inline constexpr int32_t kCivilMonthLengths[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// 8-bit month names indexed by month number (index 0 unused); the leap row names 12 and 13
// "Adar I" and "Adar II".
extern const char* const kHebrewMonthNamesCommon[13];
extern const char* const kHebrewMonthNamesLeap[14];
