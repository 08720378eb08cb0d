// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The common set-up of the full-screen dialogs.
#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "qt/dialogs/dialogs.h"
#include "state/reader_state.h"

void PrepareDialog(QDialog* dialog) {
    if (!dialog) return;
    if (gReader.device.fullScreen) {
        const QScreen* screen =
            dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
        if (screen) dialog->setGeometry(screen->availableGeometry());
        dialog->setWindowState(dialog->windowState() | Qt::WindowFullScreen);
        return;
    }
    // Over the main window at its size: a dialog takes the reader's place while it is open.
    const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (owner) dialog->setGeometry(owner->geometry());
}
