// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A day as the terminal names it: its date title and its lesson's range line.
#pragma once

#include <string>

#include "calendar/hebrew_calendar.h"
#include "platform/types.h"

// "3 Tevet, 5787".
std::string DayTitleText(FixedDay day);
// The same in English whatever the catalogue, for what programs read (--json, .ics).
std::string EnglishDayTitle(FixedDay day);
// A Hebrew month's English name ("Adar II") from a date in it.
const char* EnglishMonthName(const HebrewDate& date);
// The range line of the day's lesson as UTF-8 ("Genesis 42:1–43:34"); empty when the edition
// does not carry it.
std::string DayRangeText(FixedDay day);
