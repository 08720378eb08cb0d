// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Installs a headless service for the lifetime of the object and puts back the one before:
// ScopedService<MemoryRegistry>, ScopedService<RecordingMessageBoxes>, and so on.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <type_traits>

#include "platform/clipboard.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/services.h"
#include "platform/shell_open.h"
#include "platform/speech.h"

// One slot of gPlatform.services per interface, chosen by the interface a service derives from.
// Each goes through the interface's own Install function (installing speech forgets its answer).
inline void InstallService(Registry* s) { InstallRegistry(s); }
inline void InstallService(MessageBoxService* s) { InstallMessageBoxService(s); }
inline void InstallService(ClipboardService* s) { InstallClipboardService(s); }
inline void InstallService(ShellOpenService* s) { InstallShellOpenService(s); }
inline void InstallService(SpeechService* s) { InstallSpeechService(s); }
inline Registry* InstalledService(Registry*) { return gPlatform.services.registry; }
inline MessageBoxService* InstalledService(MessageBoxService*) {
    return gPlatform.services.messageBoxes;
}
inline ClipboardService* InstalledService(ClipboardService*) {
    return gPlatform.services.clipboard;
}
inline ShellOpenService* InstalledService(ShellOpenService*) {
    return gPlatform.services.shellOpen;
}
inline SpeechService* InstalledService(SpeechService*) { return gPlatform.services.speech; }

template <class T>
class ScopedService {
public:
    ScopedService() : previous_(InstalledService(static_cast<T*>(nullptr))) {
        InstallService(static_cast<Interface>(&service));
    }
    ~ScopedService() { InstallService(previous_); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

    T service;

private:
    using Interface = decltype(InstalledService(static_cast<T*>(nullptr)));
    Interface previous_;
};
