// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Opening an address in the user's browser (the shell's "Open" verb). The platform installs the
// service; the headless one records what was asked.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string_view>

class ShellOpenService {
public:
    virtual ~ShellOpenService() = default;
    // Returns true when the desktop accepted the request (not that a page was shown).
    virtual bool OpenAddress(std::u16string_view address) = 0;
};

// Hands the address to the installed service; without one, nothing opens and false comes back.
bool OpenInBrowser(std::u16string_view address);

// Installs the service (not owned); nullptr removes it.
void InstallShellOpenService(ShellOpenService* service);
ShellOpenService* InstalledShellOpenService();
