// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The posted quit request.
#include "platform/app_loop.h"

#include "platform/services.h"

namespace {
bool gRequested = false;
int gExitCode = 0;
}  // namespace

// The request is stored before the handler runs, so the handler can already read it. A later
// request replaces the exit code.
void PostQuitRequest(int exitCode) {
    gRequested = true;
    gExitCode = exitCode;
    if (gPlatform.hooks.quit) gPlatform.hooks.quit(exitCode);
}

bool QuitRequested() { return gRequested; }
int QuitExitCode() { return gExitCode; }
// Leaves the installed handler in place.
void ResetQuitRequest() {
    gRequested = false;
    gExitCode = 0;
}
void InstallQuitHandler(void (*handler)(int)) { gPlatform.hooks.quit = handler; }
