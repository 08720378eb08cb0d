// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A clipboard in memory for tests and the terminal companion, with switches that make it
// refuse to open.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <optional>
#include <string>

#include "platform/clipboard.h"
#include "platform/headless/scoped_service.h"

class MemoryClipboard final : public ClipboardService {
public:
    bool Open() override;
    void Close() override;
    std::optional<std::u16string_view> UnicodeText() override;
    void SetUnicodeText(std::u16string_view text) override;

    std::optional<std::u16string> text;  // none: the clipboard holds no text
    int failingOpens = 0;                // the next this many Open calls fail
    int opensBeforeFailure = -1;         // then successful opens left before Open fails; -1: never
    int writes = 0;                      // SetUnicodeText calls
    bool isOpen = false;
};
