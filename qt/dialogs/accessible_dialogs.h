// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What a screen reader sees of the drawn dialogs: the calendar's canvas as a table of day cells
// named by their dates, the section index's canvas as a tree of its shown nodes.
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QString>
#include <cstdint>

class QWidget;
struct CalendarState;
struct IndexDialogState;

// Lets `canvas` stand for the state's month grid or tree (once per process for the factory).
void MakeCalendarAccessible(QWidget* canvas, CalendarState* state);
void MakeTreeAccessible(QWidget* canvas, IndexDialogState* state);

// Tells assistive technology that the cursor's cell or the highlighted node has the focus.
void AnnounceCalendarFocus(QWidget* canvas);
void AnnounceTreeFocus(QWidget* canvas);

// "19 Kislev 5788, Sunday 19 December 2027": day d (1-30) of the shown month.
QString CalendarCellName(const CalendarState& state, int32_t day);
