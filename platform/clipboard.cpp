// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The installed clipboard service.
#include "platform/clipboard.h"

#include "platform/services.h"

void InstallClipboardService(ClipboardService* service) { gPlatform.services.clipboard = service; }
ClipboardService* InstalledClipboardService() { return gPlatform.services.clipboard; }
