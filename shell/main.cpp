// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf: the reader's entry point.
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dialogs/about_logic.h"
#include "platform/qt/qt_images.h"
#include "resources/edition.h"
#include "resources/ui_bitmaps.h"
#include "shell/main_window.h"
#include "shell/warm_start.h"

namespace {

constexpr char kHelp[] =
    "Usage: dayleaf [/today] [Qt options]\n"
    "       dayleaf --help | --version\n"
    "The daily-study reader: opens one window on today's lesson, or on the day the last run\n"
    "left chosen.\n\n"
    "  /today     show today even when the last run left another chosen day\n"
    "  --help     this text\n"
    "  --version  the version and the built-in edition\n\n"
    "Anything else on the command line is left to Qt or ignored. See dayleaf(1).\n";

// --help and --version, answered before Qt starts so that they work without a display; -1 when
// neither was asked for. Options end at "--".
int AnswerWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
        } else if (arg == "--version") {
            std::printf("dayleaf %s (%s)\n", DAYLEAF_VERSION,
                        EditionNameAscii(BuiltEditionKind()).data());
        } else {
            continue;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "dayleaf: cannot write the output: %s\n", std::strerror(errno));
            return 4;
        }
        return 0;
    }
    return -1;
}

// Qt's -display (or --display) reaches only Qt's own connection: put in the environment, it keys
// the single instance by that display too, and what the reader starts opens there as well.
void TakeDisplayOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-display" || arg == "--display") setenv("DISPLAY", argv[i + 1], 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = AnswerWithoutDisplay(argc, argv); status >= 0) return status;
    TakeDisplayOption(argc, argv);
    WarmStart warm;
    QApplication app(argc, argv);
    warm.ApplicationMade();
    QApplication::setApplicationName(QStringLiteral("dayleaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dayleaf"));
    // The desktop entry's name, without ".desktop": the desktop finds the icon and the entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(DAYLEAF_APP_ID));
    DeferBarExtensionImages();  // no image plugin waits before the first frame
    InstallEditionResources();
    AddUiResources();  // the tree marks that the settings load takes, the About picture
    // Qt has taken its own options out of argv by now.
    const int code = RunDayleaf(JoinCommandLine(argc, argv));
    warm.Join();  // before the application goes
    return code;
}
