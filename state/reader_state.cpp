// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The one reader state.
#include "state/reader_state.h"

#include "platform/app_loop.h"
#include "platform/checked_alloc.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "resources/texts.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"

// Gathers the records of the lower layers into one, as references, so a write through gReader
// changes the layer's own object; only MainWindow and ReadAloud live inside it. The initialisers
// follow the member order of ReaderState, and constinit has them bound before any dynamic
// initialisation runs.
constinit ReaderState gReader{
    gSettings,   gDeviceOptions, gSettingsLoad,  gEditionKind, gCurrentDay, gBookmarks, gTextWindow,
    gLessonView, MainWindow{},   gStudyProgress, ReadAloud{},  gSearchList, gNotes};

// Assigning through a reference replaces the record's contents and leaves the binding as it is.
void ResetReaderState() {
    gReader.settings = Settings{};
    gReader.device = DeviceOptions{};
    gReader.load = SettingsLoad{};
    gReader.edition = EditionKind::Regular;
    gReader.day = CurrentDay{};
    gReader.bookmarks = BookmarkList{};
    gReader.textWindow = TextWindow{};
    gReader.view.reset();
    gReader.mainWindow = MainWindow{};
    gReader.progress = StudyProgress{};
    gReader.readAloud = ReadAloud{};
    gReader.searchList = SearchList{};
    ResetPalette();
    ResetNotes();
    ResetQuitRequest();
    ResetCheckedAlloc();
    ResetLocalClock();
    InstallTexts({});
    ClearResources();
    ReleaseTreeBitmaps();
    gPlatform.hooks = PlatformHooks{};
}
