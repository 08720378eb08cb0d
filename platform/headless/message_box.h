// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A message box service for tests and the terminal: records every box and answers from a script.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <deque>
#include <string>
#include <vector>

#include "platform/headless/scoped_service.h"
#include "platform/message_box.h"

struct RecordedMessageBox {
    MbOwner owner;
    std::u16string text;
    std::u16string caption;
    MbIcon icon;
    MbButtons buttons;
};

class RecordingMessageBoxes final : public MessageBoxService {
public:
    MbResult Show(MbOwner owner, std::u16string_view text, std::u16string_view caption, MbIcon icon,
                  MbButtons buttons) override;

    std::vector<RecordedMessageBox> shown;
    std::deque<MbResult> answers;  // taken in order; when empty, the box's first button
};
