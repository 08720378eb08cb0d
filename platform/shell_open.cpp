// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Dispatch of browser requests to the installed platform service.
#include "platform/shell_open.h"

#include "platform/services.h"

namespace {}

bool OpenInBrowser(std::u16string_view address) {
    return gPlatform.services.shellOpen ? gPlatform.services.shellOpen->OpenAddress(address)
                                        : false;
}

void InstallShellOpenService(ShellOpenService* service) { gPlatform.services.shellOpen = service; }
ShellOpenService* InstalledShellOpenService() { return gPlatform.services.shellOpen; }
