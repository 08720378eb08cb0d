// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Preferences' group for the sync folder: the folder shared with this user's other computers
// (chosen with the folder chooser, cleared to turn sharing off), stored as "SyncFolder".
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QObject>
#include <QString>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

class SyncFolderGroup final : public QObject {
public:
    explicit SyncFolderGroup(QWidget* parent);
    QGroupBox* box() const { return box_; }
    // Stores the folder when it changed (a refused write is shown).
    void Accept();

private:
    void Show(const QString& folder);

    QGroupBox* box_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* clear_ = nullptr;
    QString stored_;
};
