// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The in-memory clipboard.
#include "platform/headless/memory_clipboard.h"

#include <cassert>

// Models the clipboard as one optional string, with asserts that reads and writes fall between
// Open and Close.
bool MemoryClipboard::Open() {
    assert(!isOpen && "clipboard opened twice");
    if (failingOpens > 0) {
        --failingOpens;
        return false;
    }
    // Tested before the decrement, so 0 stays 0: starting from 2, two opens succeed and later ones
    // fail.
    if (opensBeforeFailure == 0) return false;
    if (opensBeforeFailure > 0) --opensBeforeFailure;
    isOpen = true;
    return true;
}

void MemoryClipboard::Close() {
    assert(isOpen && "clipboard closed without an open");
    isOpen = false;
}

std::optional<std::u16string_view> MemoryClipboard::UnicodeText() {
    assert(isOpen && "clipboard read while closed");
    if (!text) return std::nullopt;
    // The view points into text, so the next SetUnicodeText invalidates it.
    return std::u16string_view(*text);
}

void MemoryClipboard::SetUnicodeText(std::u16string_view newText) {
    assert(isOpen && "clipboard written while closed");
    text = std::u16string(newText);
    ++writes;
}
