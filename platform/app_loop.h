// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The end of the message loop: the quit request that the settings save posts, and what the
// platform does with it.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

// Asks the running loop to end with exitCode at its next turn. Without an installed handler the
// request is only remembered (tests and the terminal companion).
void PostQuitRequest(int exitCode);

bool QuitRequested();
int QuitExitCode();
void ResetQuitRequest();

// The platform's loop installs its handler (nullptr removes it).
void InstallQuitHandler(void (*handler)(int exitCode));
