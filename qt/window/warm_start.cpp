// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Warm-up threads of the start: both only fill caches that Qt would otherwise fill on the main
// thread, through calls that are safe from any thread.
#include "qt/window/warm_start.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>
#include <QFontDatabase>
#include <QGuiApplication>
#include <mutex>

WarmStart::WarmStart() {
    // The configuration is shared by the process once loaded; Qt's own FcInit then finds it.
    // The same thread then fills the database as soon as the application is there, with no
    // thread of its own to wait for the scheduler.
    fonts_ = std::thread([this] {
        FcInit();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            madeOrEnded_.wait(lock, [this] { return state_ != State::Waiting; });
            if (state_ == State::Ended) return;
        }
        // Qt's font database, filled from that configuration under its own lock; the window's
        // first font waits for it there.
        (void)QFontDatabase::families();
    });
}

WarmStart::~WarmStart() { Join(); }

void WarmStart::Join() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::Waiting) state_ = State::Ended;
    }
    madeOrEnded_.notify_one();
    if (fonts_.joinable()) fonts_.join();
    if (bus_.joinable()) bus_.join();
}

void WarmStart::ApplicationMade() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ == State::Waiting) state_ = State::Made;
    }
    madeOrEnded_.notify_one();
    // On X the bridge asks the session bus whether a screen reader is there as the first widget
    // is made; the connection is process-wide and opens once.
    if (bus_.joinable() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    bus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}
