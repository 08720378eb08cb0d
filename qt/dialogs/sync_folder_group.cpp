// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The sync folder, in Preferences.
#include "qt/dialogs/sync_folder_group.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/message_box.h"
#include "platform/registry.h"
#include "qt/platform/qt_text.h"
#include "shell/sync_folder.h"

// Builds the group box and keeps the user's choice in the read-only path field until Accept runs.
// Browse and Clear change only that field, through Show, so leaving without Accept writes no
// setting. stored_ holds the value last read or successfully written, and Accept compares the
// field with it to decide whether there is anything to write.
SyncFolderGroup::SyncFolderGroup(QWidget* parent) : QObject(parent) {
    const std::string stored = StoredSyncFolder();
    stored_ = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    box_ = new QGroupBox(TrQ("Sync"), parent);
    auto* form = new QFormLayout(box_);
    path_ = new QLineEdit(box_);
    path_->setObjectName(QStringLiteral("SyncFolder"));
    path_->setReadOnly(true);
    path_->setPlaceholderText(TrQ("None: nothing is shared"));
    form->addRow(TrQ("S&ync folder:"), path_);
    auto* buttons = new QHBoxLayout;
    auto* choose = new QPushButton(TrQ("Bro&wse…"), box_);
    choose->setObjectName(QStringLiteral("SyncFolderChoose"));
    clear_ = new QPushButton(TrQ("&Clear"), box_);
    clear_->setObjectName(QStringLiteral("SyncFolderClear"));
    buttons->addStretch();
    buttons->addWidget(choose);
    buttons->addWidget(clear_);
    form->addRow(buttons);
    auto* note = new QLabel(
        TrQ("Read marks, bookmarks and notes are shared with the computers that use the same "
            "folder through a file-sync program (Syncthing, Nextcloud, a network share)."),
        box_);
    note->setWordWrap(true);
    form->addRow(note);
    Show(stored_);
    QObject::connect(choose, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(
            box_, TrQ("Sync Folder"), path_->text(), QFileDialog::ShowDirsOnly);
        // An empty result means the chooser was cancelled, so the folder shown stays as it was.
        if (!folder.isEmpty()) Show(folder);
    });
    QObject::connect(clear_, &QPushButton::clicked, this, [this] { Show(QString()); });
}

// Sets the field, its tooltip and the Clear button together, so that Clear is enabled only while
// there is a folder to remove. It does not store anything.
void SyncFolderGroup::Show(const QString& folder) {
    path_->setText(folder);
    path_->setToolTip(folder);
    clear_->setEnabled(!folder.isEmpty());
}

void SyncFolderGroup::Accept() {
    const QString folder = path_->text();
    // Choosing another folder and then going back to the first one writes nothing.
    if (folder == stored_) return;
    // Written at once, so that dayleaf-cli finds the same folder.
    if (StoreSyncFolder(folder.toStdString()) && FlushRegistry()) {
        // Moves on only after both the store and the flush succeeded, so after a failure a second
        // Accept still sees a difference and tries again.
        stored_ = folder;
        return;
    }
    ShowMessageBox(MbOwner::MainWindow,
                   u"The sync folder could not be stored in the settings; it is kept for this "
                   u"run and tried again at the quit.",
                   u"Dayleaf", MbIcon::Exclamation, MbButtons::Ok);
}
