// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Start-up work that the first frame waits for but that needs nothing of the window, begun on
// threads of its own while the main thread makes the application and reads the settings: the
// font configuration's parse and Qt's font database, and the session bus connection that the
// accessibility bridge opens as the first widget is made.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <condition_variable>
#include <mutex>
#include <thread>

class WarmStart {
public:
    // Before the application is made: fontconfig parses its files.
    WarmStart();
    // Joins what is still running (Join first where the application goes before this).
    ~WarmStart();
    WarmStart(const WarmStart&) = delete;
    WarmStart& operator=(const WarmStart&) = delete;

    // Once the application is made: the font database is filled and, on a platform whose
    // accessibility bridge uses the session bus, the connection to that bus is opened.
    void ApplicationMade();
    // Waits for the threads; called before the application is destroyed, which they use.
    void Join();

private:
    enum class State { Waiting, Made, Ended };
    std::mutex mutex_;
    std::condition_variable madeOrEnded_;
    State state_ = State::Waiting;  // of the application, which the database needs
    std::thread fonts_;  // the configuration, then the database once the application is made
    std::thread bus_;
};
