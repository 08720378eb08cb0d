// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Which kinds of study cycle the running edition carries lessons for: the common cycles, the
// leap cycles (those holding Adar II), or both. Set when the edition's resources are installed.
#pragma once
#ifndef DAYLEAF_SEES_CONTENT
#error "content/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <string_view>

#include "platform/types.h"

enum class EditionKind : uint8_t {
    Regular,   // common cycles only: "Dayleaf: Regular Year"
    Leap,      // leap cycles only: "Dayleaf: Leap Year"
    Complete,  // both: "Dayleaf: Complete"
};

extern EditionKind gEditionKind;

// Regular until something else is set.
void SetEditionKind(EditionKind kind);
EditionKind CurrentEditionKind();

// Whether the running edition holds lessons for a day of a leap cycle (true) or of a common one.
bool EditionCarriesCycle(bool leapCycle);

// "Dayleaf: Regular Year", "Dayleaf: Leap Year" or "Dayleaf: Complete".
std::u16string_view EditionName(EditionKind kind);
// The same in UTF-8 (the names are ASCII), for the terminal.
std::string_view EditionNameAscii(EditionKind kind);

// The table of contents to show on a day of a leap cycle (true) or a common one: the one of the
// day's kind when the edition carries it, else the one of the kind it carries.
LessonId EditionIndexFor(bool leapCycle);
