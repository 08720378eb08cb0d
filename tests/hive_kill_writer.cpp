// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Saves the settings into a hive file over and over, generation after generation, until it is
// killed: the other half of hive_kill_test. Usage: hive_kill_writer FILE FIRST-GENERATION
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bookmarks/bookmarks.h"
#include "calendar/current_day.h"
#include "platform/app_loop.h"
#include "platform/hive_file.h"
#include "shell/settings.h"
#include "state/reader_state.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hive_kill_writer FILE FIRST-GENERATION\n");
        return 2;
    }
    HiveFileRegistry registry(argv[1], HiveFileMode::ReadWrite);
    InstallRegistry(&registry);
    for (long g = std::strtol(argv[2], nullptr, 10);; ++g) {
        ResetSettingsState();
        ResetQuitRequest();
        LoadSettings();
        const std::string face = "Face " + std::to_string(g);
        for (size_t i = 0; i <= face.size(); ++i) {
            gReader.settings.font.fontName[i] =
                static_cast<char16_t>(i < face.size() ? face[i] : 0);
        }
        std::snprintf(reinterpret_cast<char*>(gReader.settings.searchString), kSearchStringBytes,
                      "find %ld", g);
        gReader.settings.font.fontSize = static_cast<int32_t>(g);
        gReader.day.fixedDay = static_cast<FixedDay>(g);
        gReader.day.lessonId = 0x0701;
        gReader.bookmarks.entries.reset();
        gReader.bookmarks.count = 0;
        AddBookmark(static_cast<LessonId>(g % 1000 + 1));
        AddBookmark(static_cast<LessonId>(g % 1000 + 1001));
        SaveSettings();
    }
}
