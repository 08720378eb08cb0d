// dayleaf: the reader's entry point.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/about_logic.h"
#include "platform/qt/qt_images.h"
#include "resources/edition.h"
#include "resources/ui_bitmaps.h"
#include "shell/main_window.h"
#include "shell/warm_start.h"

int main(int argc, char** argv) {
    // Answered before Qt starts, so it works without a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::string version;
        for (const char16_t* p = kProgramVersion; *p; ++p) version.push_back(static_cast<char>(*p));
        std::printf("dayleaf %s (%s)\n", version.c_str(),
                    EditionNameAscii(BuiltEditionKind()).data());
        return 0;
    }
    WarmStart warm;
    QApplication app(argc, argv);
    warm.ApplicationMade();
    QApplication::setApplicationName(QStringLiteral("dayleaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dayleaf"));
    QGuiApplication::setDesktopFileName(QStringLiteral("dayleaf"));
    DeferBarExtensionImages();  // no image plugin waits before the first frame
    InstallEditionResources();
    AddUiResources();  // the tree marks that the settings load takes, the About picture
    // Qt has taken its own options out of argv by now.
    const int code = RunDayleaf(JoinCommandLine(argc, argv));
    warm.Join();  // before the application goes
    return code;
}
