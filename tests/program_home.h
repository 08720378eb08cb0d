// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// A temporary home for the program under test: an empty registry hive and a private runtime
// folder, named through DAYLEAF_REGISTRY and XDG_RUNTIME_DIR while the object lives.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

class ProgramHome {
public:
    ProgramHome() = default;
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;
    ~ProgramHome() {
        qunsetenv("DAYLEAF_REGISTRY");
        qunsetenv("XDG_RUNTIME_DIR");
    }

    // Creates both and sets the environment; call under ASSERT_NO_FATAL_FAILURE.
    void Make() {
        ASSERT_TRUE(dir_.isValid());
        hive = dir_.filePath("registry.reg");
        QFile empty(hive);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        empty.close();
        run = dir_.filePath("run");
        ASSERT_EQ(mkdir(run.toLocal8Bit().constData(), 0700), 0);
        qputenv("DAYLEAF_REGISTRY", hive.toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", run.toLocal8Bit());
    }

    QString hive;  // the registry file
    QString run;   // the runtime folder, for the single-instance socket

private:
    QTemporaryDir dir_;
};
