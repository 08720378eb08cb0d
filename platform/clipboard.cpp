// The installed clipboard service.
#include "platform/clipboard.h"

namespace {
ClipboardService* gClipboard = nullptr;
}

void InstallClipboardService(ClipboardService* service) { gClipboard = service; }
ClipboardService* InstalledClipboardService() { return gClipboard; }
