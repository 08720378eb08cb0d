// Calendar arithmetic: Hebrew (arithmetic calendar) and proleptic Gregorian dates over one
// running day count. Pure integer arithmetic; no argument is checked, and a day beyond its
// month's end counts on into the next month.
#pragma once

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

// 8-bit month names indexed by month number (index 0 unused); the leap row names 12 and 13
// "Adar I" and "Adar II".
extern const char* const kHebrewMonthNamesCommon[13];
extern const char* const kHebrewMonthNamesLeap[14];
