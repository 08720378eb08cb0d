// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader's side of the sync folder: a merge at the start, after each change of this home's
// marks, bookmarks and notes, whenever a file in the folder changes (a burst of changes gives
// one merge) and at the quit; what a merge brings is shown at once, and a device file that is
// skipped is told once in a notice that does not stop the reading.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <set>
#include <string>

class DayleafWindow;
class QFileSystemWatcher;
class QTimer;

class SyncWatch final : public QObject {
public:
    explicit SyncWatch(DayleafWindow* window);

    // Takes the stored folder and merges at once when it is another than the one watched (or
    // the first time); no folder: off.
    void Follow();
    // This home changed something: merged and written shortly, with whatever else comes.
    void LocalChange();
    // The last merge, before the quit's save; nothing is shown any more.
    void Finish();

    const std::string& folder() const { return folder_; }
    // The notice of skipped files and failures, while it is up (tests).
    QMessageBox* Notice() const { return notice_; }

private:
    void Merge();
    void Watch();
    void Tell(const std::set<std::string>& problems);

    DayleafWindow* window_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* settle_ = nullptr;
    std::string folder_;
    bool following_ = false;
    bool finished_ = false;
    std::set<std::string> told_;  // the problems of the last merge, each told once
    QPointer<QMessageBox> notice_;
};
