// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Message boxes: the only way failures reach the user. The platform installs the service; the
// headless one records every box and answers from a script.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <string_view>

enum class MbIcon { None, Exclamation, Stop, Question, Information };
enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MbResult { Ok, Cancel, Yes, No };
// Whether a box belongs to the main window or stands free of any window.
enum class MbOwner { MainWindow, None };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // An empty caption means "no caption of its own".
    virtual MbResult Show(MbOwner owner, std::u16string_view text, std::u16string_view caption,
                          MbIcon icon, MbButtons buttons) = 0;
};

// Shows a box through the installed service; without one, answers as if Cancel (No for Yes/No,
// Ok for a single button) was chosen.
MbResult ShowMessageBox(MbOwner owner, std::u16string_view text, std::u16string_view caption,
                        MbIcon icon, MbButtons buttons);

// Installs the service (not owned); nullptr removes it.
void InstallMessageBoxService(MessageBoxService* service);
MessageBoxService* InstalledMessageBoxService();
