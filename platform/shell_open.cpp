// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Dispatch of browser requests to the installed platform service.
#include "platform/shell_open.h"

namespace {
ShellOpenService* gService = nullptr;
}

bool OpenInBrowser(std::u16string_view address) {
    return gService ? gService->OpenAddress(address) : false;
}

void InstallShellOpenService(ShellOpenService* service) { gService = service; }
ShellOpenService* InstalledShellOpenService() { return gService; }
