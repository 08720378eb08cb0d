// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What the platform lends the core: the installed services and the hooks the program sets, in
// one record. The Install... functions of each service's header write here.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

class ClipboardService;
class MessageBoxService;
class Registry;
class ShellOpenService;
class SpeechService;

// Installed once by a program (qt/platform/, the terminal companion) or for a while by a test
// (ScopedService); a reset of the reader leaves them.
struct PlatformServices {
    Registry* registry = nullptr;
    MessageBoxService* messageBoxes = nullptr;
    ClipboardService* clipboard = nullptr;
    ShellOpenService* shellOpen = nullptr;
    SpeechService* speech = nullptr;
};

// Set by a running window or the terminal companion; a reset of the reader clears them.
struct PlatformHooks {
    void (*quit)(int exitCode) = nullptr;     // ends the message loop (app_loop.h)
    void (*outOfMemory)() = nullptr;          // a failed CheckedAlloc (checked_alloc.h)
    void (*speechDone)(bool said) = nullptr;  // an utterance or pause ended (speech.h)
    void (*readMarksChanged)() = nullptr;     // a day was marked read or unread
};

struct Platform {
    PlatformServices services;
    PlatformHooks hooks;
};

extern constinit Platform gPlatform;
