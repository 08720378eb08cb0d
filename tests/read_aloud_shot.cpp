// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader while it reads aloud, for the screenshot in docs/screenshots/read-aloud.png: the
// built-in edition on the day given by DAYLEAF_TODAY, the recording engine in place of a voice,
// and the reading held on the utterance that the first argument names (a sentence or a rule's
// silence, counted from the top of the page, default 3). The window stays until it is closed.
#include <QApplication>
#include <QTimer>
#include <cstdlib>

#include "platform/headless/recording_speech.h"
#include "qt/window/main_window.h"
#include "resources/edition.h"
#include "resources/ui_bitmaps.h"
#include "shell/read_aloud.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    InstallEditionResources();
    AddUiResources();
    const int utterance = argc > 1 ? std::atoi(argv[1]) : 3;
    if (StartDayleaf(u"") >= 0) return 1;
    DayleafWindow* window = TheDayleafWindow();
    ScopedService<RecordingSpeech> speech;
    QTimer::singleShot(300, window, [&] {
        window->HandleCommand(CmdReadAloud);
        for (int i = 1; i < utterance; ++i) speech.service.Finish();
    });
    const int code = QApplication::exec();
    FinishDayleaf();
    return code;
}
