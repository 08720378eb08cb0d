// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// SIGTERM, SIGINT and SIGHUP: each ends the program as the close request does.
// The signal handler only writes a byte to a pipe; the loop reads it and runs the
// handler, so the program ends the ordinary way with its settings saved.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

// Replaces any earlier handler. Returns false when the pipe could not be made.
bool InstallTerminationHandler(void (*handler)());
// Puts back the signals' default actions and closes the pipe.
void RemoveTerminationHandler();
