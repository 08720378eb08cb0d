// The start-up load and shutdown save of the settings, and the out-of-memory stop.
#pragma once

#include "platform/checked_alloc.h"
#include "settings/setting_store.h"
#include "settings/settings_model.h"

// The five device options, read in their order into gDeviceOptions (the margin within its
// range). Never written.
void LoadDeviceOptions();

// Start-up: writes "Program Path", then fills gSettings, gCurrentDay (day, Hebrew date, title,
// lesson, start line), the tree bitmaps and the bookmarks. Numbers are brought into their
// ranges; a stored day outside the calendar's days reads as no day. Installs the out-of-memory
// stop.
void LoadSettings();
// Shutdown: writes the settings and the bookmarks, releases the view, the tree bitmaps and the
// bookmarks, and posts the quit request (0). Nothing is written unless LoadSettings ran to its
// end without running out of memory, so defaults never replace stored values; nor is a value
// the load found but could not take as stored (unreadable, out of range) while the run keeps
// what the load gave in its place. When the store cannot keep the writes, a box (caption
// "Dayleaf") names the file and the reason and asks whether to try again; the file stays as it
// was. Safe to run twice.
void SaveSettings();

// Whether LoadSettings has finished without an out-of-memory stop during it.
bool SettingsLoaded();
// Forgets the load (tests and the terminal companion start again from nothing).
void ResetSettingsState();

// What a failed CheckedAlloc does in the program: the box "There is not enough memory, aborting"
// (caption "Error", stop icon, no owner), then SaveSettings, whose posted quit request ends the
// program.
void OutOfMemoryStop();
