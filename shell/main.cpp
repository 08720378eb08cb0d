// dayleaf: the reader's entry point.
#include <QApplication>

#include "resources/edition.h"
#include "shell/main_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dayleaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dayleaf"));
    QGuiApplication::setDesktopFileName(QStringLiteral("dayleaf"));
    InstallEditionResources();
    // Qt has taken its own options out of argv by now.
    return RunDayleaf(JoinCommandLine(argc, argv));
}
