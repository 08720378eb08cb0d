// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed clipboard service.
#include "platform/clipboard.h"

namespace {
ClipboardService* gClipboard = nullptr;
}

void InstallClipboardService(ClipboardService* service) { gClipboard = service; }
ClipboardService* InstalledClipboardService() { return gClipboard; }
