// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Dispatch of message boxes to the installed platform service.
#include "platform/message_box.h"

#include "platform/services.h"

// Passes each box to the service held in gPlatform; while none is installed, the set of buttons
// alone decides the answer.
MbResult ShowMessageBox(MbOwner owner, std::u16string_view text, std::u16string_view caption,
                        MbIcon icon, MbButtons buttons) {
    if (gPlatform.services.messageBoxes)
        return gPlatform.services.messageBoxes->Show(owner, text, caption, icon, buttons);
    switch (buttons) {
        case MbButtons::Ok: return MbResult::Ok;
        case MbButtons::YesNo: return MbResult::No;
        // OkCancel and YesNoCancel both offer Cancel, so the answer is one that the box could have
        // given.
        default: return MbResult::Cancel;
    }
}

void InstallMessageBoxService(MessageBoxService* service) {
    gPlatform.services.messageBoxes = service;
}
MessageBoxService* InstalledMessageBoxService() { return gPlatform.services.messageBoxes; }
