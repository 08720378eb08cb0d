// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Waiting for the event loop to bring something about. QTest's QTRY_ macros tell a timeout to
// QTest's own log and return, which GoogleTest counts as a pass; this waits as they do and hands
// the answer to an EXPECT or ASSERT.
#pragma once

#include <QElapsedTimer>
#include <QTest>

// True as soon as holds() is, false if it still is not after ms, the events processed meanwhile.
template <typename Holds>
bool Eventually(Holds holds, int ms = 5000) {
    QElapsedTimer since;
    since.start();
    while (!holds()) {
        if (since.elapsed() >= ms) return holds();
        QTest::qWait(10);
    }
    return true;
}
