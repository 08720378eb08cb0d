// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The system clipboard, Unicode text only. The platform installs the service; the headless one
// keeps the text in memory.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <optional>
#include <string_view>

// Used as OpenClipboard ... CloseClipboard: the text may only be read and written between a
// successful Open and the Close that follows it.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    // False when the clipboard cannot be had now; then nothing else may be called.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The clipboard's Unicode text without its terminating 0, or nullopt when it holds no text.
    // The view stays valid until Close or SetUnicodeText.
    virtual std::optional<std::u16string_view> UnicodeText() = 0;
    // Empties the clipboard and gives it `text` (without a terminating 0) as its only content.
    virtual void SetUnicodeText(std::u16string_view text) = 0;
};

// Installs the service (not owned); nullptr removes it. Without one the clipboard never opens.
void InstallClipboardService(ClipboardService* service);
ClipboardService* InstalledClipboardService();
