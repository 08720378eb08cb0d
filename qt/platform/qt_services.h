// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The Qt implementations of the small platform services: message boxes (QMessageBox), the
// clipboard (QClipboard) and the browser launch (the desktop's xdg-open, else QDesktopServices).
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"

class QWidget;

class QtMessageBoxes final : public MessageBoxService {
public:
    // owner: the main window that owned boxes belong to (may be null, then every box is free).
    void SetOwner(QWidget* owner) { owner_ = owner; }
    MbResult Show(MbOwner owner, std::u16string_view text, std::u16string_view caption, MbIcon icon,
                  MbButtons buttons) override;

private:
    QWidget* owner_ = nullptr;
};

class QtClipboard final : public ClipboardService {
public:
    bool Open() override;
    void Close() override;
    std::optional<std::u16string_view> UnicodeText() override;
    void SetUnicodeText(std::u16string_view text) override;

private:
    bool open_ = false;
    std::u16string held_;  // the text read while open
};

class QtShellOpen final : public ShellOpenService {
public:
    // Hands an absolute ASCII address to the launcher exactly as given; false (and nothing
    // launched) for anything else or when no launcher could be started.
    bool OpenAddress(std::u16string_view address) override;
};

// Installs the three services for the life of the process (idempotent).
void InstallQtServices();
QtMessageBoxes& QtMessageBoxService();
