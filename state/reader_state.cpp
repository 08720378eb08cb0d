// The one reader state.
#include "state/reader_state.h"

#include "platform/app_loop.h"
#include "platform/checked_alloc.h"

constinit ReaderState gReader{gSettings,  gDeviceOptions, gSettingsLoad, gEditionKind, gCurrentDay,
                              gBookmarks, gTextWindow,    gLessonView,   MainWindow{}, gSearchList};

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
    gReader.searchList = SearchList{};
    ResetQuitRequest();
    ResetCheckedAlloc();
}
