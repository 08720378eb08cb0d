// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Recording message boxes with scripted answers.
#include "platform/headless/message_box.h"

// Copies each box into shown, then replies with the next scripted answer, which is not checked
// against the box's buttons.
MbResult RecordingMessageBoxes::Show(MbOwner owner, std::u16string_view text,
                                     std::u16string_view caption, MbIcon icon, MbButtons buttons) {
    shown.push_back({owner, std::u16string(text), std::u16string(caption), icon, buttons});
    if (!answers.empty()) {
        MbResult r = answers.front();
        answers.pop_front();
        return r;
    }
    // With no script left, both kinds with a Yes button get Yes, the others Ok.
    switch (buttons) {
        case MbButtons::YesNo:
        case MbButtons::YesNoCancel: return MbResult::Yes;
        default: return MbResult::Ok;
    }
}
