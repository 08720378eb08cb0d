// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A browser service for tests and the terminal: records every address and answers as told.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <vector>

#include "platform/headless/scoped_service.h"
#include "platform/shell_open.h"

class RecordingShellOpen final : public ShellOpenService {
public:
    bool OpenAddress(std::u16string_view address) override;

    std::vector<std::u16string> opened;
    bool accept = true;  // what OpenAddress answers
};
