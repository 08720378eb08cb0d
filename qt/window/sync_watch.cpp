// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader's watch on the sync folder.
#include "qt/window/sync_watch.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <cstdio>

#include "notes/sync_file.h"
#include "qt/platform/qt_text.h"
#include "qt/window/main_window.h"
#include "shell/settings.h"
#include "shell/sync_folder.h"

namespace {

// How long the changes of a burst are let come before the one merge they give: a sync engine
// writes a file in several steps, and a save here renames a temporary file into place.
constexpr int kSettleMs = 300;
// How soon a merge put off by an open dialog is tried again.
constexpr int kRetryMs = 500;

QString Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace

SyncWatch::SyncWatch(DayleafWindow* window) : QObject(window), window_(window) {
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    connect(settle_, &QTimer::timeout, this, [this] { Merge(); });
}

void SyncWatch::Follow() {
    if (finished_) return;
    const std::string folder = StoredSyncFolder();
    if (following_ && folder == folder_) return;
    following_ = true;
    folder_ = folder;
    told_.clear();
    delete watcher_;
    watcher_ = nullptr;
    settle_->stop();
    if (folder_.empty()) return;
    watcher_ = new QFileSystemWatcher(this);
    // A burst gives one merge: the first change sets the time, later ones ride along.
    const auto changed = [this] {
        if (!settle_->isActive()) settle_->start(kSettleMs);
    };
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, changed);
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, changed);
    Merge();
}

void SyncWatch::LocalChange() {
    if (!finished_ && !folder_.empty() && !settle_->isActive()) settle_->start(kSettleMs);
}

void SyncWatch::Finish() {
    if (finished_) return;
    finished_ = true;
    settle_->stop();
    delete watcher_;
    watcher_ = nullptr;
    // Defaults that stand for a load that did not finish would read as every mark cleared.
    if (folder_.empty() || !SettingsLoaded()) return;
    const SyncReport report = MergeSyncFolder(folder_, SyncWallMs());
    for (const std::string& why : report.skipped) {
        std::fprintf(stderr, "dayleaf: sync folder: skipped %s\n", why.c_str());
    }
    if (!report.ok) std::fprintf(stderr, "dayleaf: sync folder: %s\n", report.failure.c_str());
}

void SyncWatch::Merge() {
    if (finished_ || folder_.empty() || !SettingsLoaded()) return;
    // A dialog may hold on to a note or a day; what arrived waits until it closes.
    if (QApplication::activeModalWidget()) {
        settle_->start(kRetryMs);
        return;
    }
    const SyncReport report = MergeSyncFolder(folder_, SyncWallMs());
    Watch();
    std::set<std::string> problems;
    for (const std::string& why : report.skipped) problems.insert("Skipped " + why);
    if (!report.ok) problems.insert("Not merged: " + report.failure);
    Tell(problems);
    if (report.changed) window_->ShowSyncedState();
}

void SyncWatch::Watch() {
    if (!watcher_) return;
    const QString folder = Text(folder_);
    // A folder that is not there (a stick pulled out) is watched again once a merge finds it.
    if (!QFileInfo(folder).isDir()) return;
    if (!watcher_->directories().contains(folder)) watcher_->addPath(folder);
    // Every device file, for an engine that writes one in place; a file replaced by a rename
    // leaves the watch, so the list is made again after each merge.
    const QDir dir(folder);
    QStringList files;
    const QString suffix = QLatin1Char('*') + Text(std::string(kDeviceFileSuffix));
    for (const QString& name : dir.entryList({suffix}, QDir::Files)) {
        if (!name.startsWith(QLatin1Char('.'))) files << dir.filePath(name);
    }
    const QStringList watched = watcher_->files();
    QStringList gone;
    for (const QString& path : watched) {
        if (!files.contains(path)) gone << path;
    }
    if (!gone.isEmpty()) watcher_->removePaths(gone);
    QStringList added;
    for (const QString& path : files) {
        if (!watched.contains(path)) added << path;
    }
    if (!added.isEmpty()) watcher_->addPaths(added);
}

void SyncWatch::Tell(const std::set<std::string>& problems) {
    QStringList fresh;
    for (const std::string& problem : problems) {
        if (told_.count(problem)) continue;
        std::fprintf(stderr, "dayleaf: sync folder: %s\n", problem.c_str());
        fresh << Text(problem);
    }
    // A problem that went away and comes back is told again.
    told_ = problems;
    if (fresh.isEmpty()) return;
    const QString text =
        TrQ("The sync folder could not take everything; nothing of this computer's was lost.") +
        QStringLiteral("\n\n") + fresh.join(QStringLiteral("\n\n"));
    if (notice_) {
        notice_->setText(notice_->text() + QStringLiteral("\n\n") + fresh.join("\n\n"));
        return;
    }
    // Not modal: the reading goes on while it stands.
    notice_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Dayleaf"), text,
                              QMessageBox::Ok, window_);
    notice_->setObjectName(QStringLiteral("SyncNotice"));
    notice_->setAttribute(Qt::WA_DeleteOnClose);
    notice_->setWindowModality(Qt::NonModal);
    notice_->show();
}
