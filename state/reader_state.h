// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader's state: every process-wide record, reached through one record, and the one reset
// that starts the reader again from nothing.
//
// Each record stays in the layer that works on it (the settings in settings/, the current day in
// calendar/, the view and its window in textview/, the bookmarks in bookmarks/, the edition's
// kind in content/); those layers reach their own record and take the others as they need them.
// Everything above them (dialogs, the shell, the terminal companion, tests) reaches every record
// through gReader. The window record, which only the shell fills, is held here.
#pragma once
#ifndef DAYLEAF_SEES_STATE
#error "state/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <memory>
#include <vector>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "calendar/study_progress.h"
#include "clipboard/spoken_text.h"
#include "content/edition_kind.h"
#include "notes/notes.h"
#include "settings/setting_store.h"
#include "settings/settings_model.h"
#include "textview/lesson_view.h"
#include "textview/search_list.h"
#include "textview/text_window.h"

// The desktop's main window as the core holds it: a handle and nothing more. The window layer
// derives its window from it and is the only one that looks inside.
struct DesktopWindow {
protected:
    DesktopWindow() = default;
    ~DesktopWindow() = default;
};

// The desktop window's record (the parts with a desktop meaning), filled by the shell.
struct MainWindow {
    DesktopWindow* window = nullptr;  // the main window, from its creation on
    int32_t barHeight = 0;            // pixels; the text area and title bar sit beside it
    bool startWithToday = false;      // the command line asked for today
};

// Reading the shown lesson aloud, filled by the shell.
struct ReadAloud {
    bool active = false;
    std::vector<SpokenPiece> pieces;  // the lesson as it is said
    size_t current = 0;               // the piece being said
    size_t sentence = 0;              // and its sentence (0 for a pause)
    bool paused = false;              // stopped at the sentence, which is said again on resume
    FixedDay day = 0;                 // the day and lesson being read: another one stops it
    LessonId lesson = 0;
};

struct ReaderState {
    Settings& settings;
    DeviceOptions& device;
    SettingsLoad& load;
    EditionKind& edition;
    CurrentDay& day;
    BookmarkList& bookmarks;
    TextWindow& textWindow;
    std::unique_ptr<LessonView>& view;
    MainWindow mainWindow;
    StudyProgress& progress;  // the days read, per study cycle
    ReadAloud readAloud;
    SearchList& searchList;  // the last listing of every hit, kept for the dialog's next opening
    NoteStore& notes;        // the notes and highlights, by verse reference
};

extern ReaderState gReader;

// Every record back to its start-up value (the view released), the edition's kind back to
// Regular, the load and its values as loaded forgotten, the palette, the clock, the installed
// texts, resource tables and tree marks, the platform's hooks (gPlatform.hooks), the quit request
// withdrawn, and CheckedAlloc counting from 0 and failing none. The installed services stay.
// docs/architecture.md lists every process-wide object.
void ResetReaderState();
