// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A browser service for tests and the terminal: records every address and answers as told.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <vector>

#include "platform/shell_open.h"

class RecordingShellOpen final : public ShellOpenService {
public:
    bool OpenAddress(std::u16string_view address) override;

    std::vector<std::u16string> opened;
    bool accept = true;  // what OpenAddress answers
};

// Installs a RecordingShellOpen for the lifetime of the object and restores the previous one.
class ScopedRecordingShellOpen {
public:
    ScopedRecordingShellOpen();
    ~ScopedRecordingShellOpen();
    ScopedRecordingShellOpen(const ScopedRecordingShellOpen&) = delete;
    ScopedRecordingShellOpen& operator=(const ScopedRecordingShellOpen&) = delete;
    RecordingShellOpen shell;

private:
    ShellOpenService* previous_;
};
