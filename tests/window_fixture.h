// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Test helpers for the reader's text window: the process-wide records back to their start-up
// values, and a day shown in a recording window.
#pragma once

#include "calendar/current_day.h"
#include "platform/headless/recording_window_host.h"
#include "shell/settings.h"
#include "state/reader_state.h"
#include "textview/text_window.h"

// Fresh settings, device options, current day and text window with a 26-pixel title bar; the
// window's hooks are left empty for the test to set.
inline void ResetReaderRecords() {
    ResetReaderState();
    gReader.textWindow.barHeight = 26;
}

// Makes `day` current and builds the view at the window's size.
inline void ShowDay(RecordingWindowHost& window, FixedDay day) {
    SetCurrentDay(day, 1);
    BuildView(window);
    ResizeView(window, window.size.width, window.size.height);
}
