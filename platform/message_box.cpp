// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Dispatch of message boxes to the installed platform service.
#include "platform/message_box.h"

namespace {
MessageBoxService* gService = nullptr;
}

MbResult ShowMessageBox(MbOwner owner, std::u16string_view text, std::u16string_view caption,
                        MbIcon icon, MbButtons buttons) {
    if (gService) return gService->Show(owner, text, caption, icon, buttons);
    switch (buttons) {
        case MbButtons::Ok: return MbResult::Ok;
        case MbButtons::YesNo: return MbResult::No;
        default: return MbResult::Cancel;
    }
}

void InstallMessageBoxService(MessageBoxService* service) { gService = service; }
MessageBoxService* InstalledMessageBoxService() { return gService; }
