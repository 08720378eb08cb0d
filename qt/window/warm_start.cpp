// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Warm-up threads of the start: both only fill caches that Qt would otherwise fill on the main
// thread, through calls that are safe from any thread.
#include "qt/window/warm_start.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>

WarmStart::WarmStart() {
    // The configuration is shared by the process once loaded; Qt's own FcInit then finds it.
    fonts_ = std::thread([] { FcInit(); });
}

WarmStart::~WarmStart() { Join(); }

void WarmStart::Join() {
    if (database_.joinable()) {
        database_.join();
    } else if (fonts_.joinable()) {
        fonts_.join();
    }
    if (bus_.joinable()) bus_.join();
}

void WarmStart::ApplicationMade() {
    if (!database_.joinable() && fonts_.joinable()) {
        // Qt's font database, filled from that configuration under its own lock; the window's
        // first font waits for it there.
        database_ = std::thread([this] {
            fonts_.join();
            (void)QFontDatabase::families();
        });
    }
    // On X the bridge asks the session bus whether a screen reader is there as the first widget
    // is made; the connection is process-wide and opens once.
    if (bus_.joinable() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    bus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}
