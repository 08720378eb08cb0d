// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// GoogleTest entry for the Qt tests: one QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/headless/recording_speech.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No test speaks through the machine's speech engine unless it asks for it.
    ScopedService<RecordingSpeech> silence;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
