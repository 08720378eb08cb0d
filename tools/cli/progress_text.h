// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A day as the terminal names it: its date title and its lesson's range line.
#pragma once

#include <string>

#include "platform/types.h"

// "3 Tevet, 5787".
std::string DayTitleText(FixedDay day);
// The range line of the day's lesson as UTF-8 ("Genesis 42:1–43:34"); empty when the edition
// does not carry it.
std::string DayRangeText(FixedDay day);
