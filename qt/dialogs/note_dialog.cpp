// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The small editor of a note: the verses' reference above several lines of text, OK and Cancel,
// and for a note that exists, Delete.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"

// Runs a modal editor for one note and reports whether it was saved, deleted or cancelled. The
// buttons' handlers record the outcome in a local variable and close the dialog; after exec
// returns, that variable and the dialog's code together decide the result. The caller's text is
// read at the start, so it must not be null, and it is overwritten only on saving.
NoteDialogResult ShowNoteDialog(QWidget* owner, const QString& reference, QString* text,
                                bool existing) {
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("noteDialog"));
    dialog.setWindowTitle(existing ? TrQ("Note") : TrQ("Add Note"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(reference, &dialog);
    label->setObjectName(QStringLiteral("noteReference"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("noteText"));
    edit->setPlainText(*text);
    edit->setTabChangesFocus(true);  // Tab reaches the buttons; a note is plain lines
    edit->setAccessibleName(TrQ("Note on ") + reference);
    const QFontMetrics metrics(edit->font());
    // With an average character width of 8 and a line spacing of 18 pixels, this gives at least
    // 352 by 108.
    edit->setMinimumSize(metrics.averageCharWidth() * 44, metrics.lineSpacing() * 6);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("noteButtons"));
    NoteDialogResult result = NoteDialogResult::Cancelled;
    if (existing) {
        QPushButton* remove =
            buttons->addButton(TrQ("&Delete Note"), QDialogButtonBox::DestructiveRole);
        remove->setObjectName(QStringLiteral("noteDelete"));
        // A button of the destructive role triggers neither accepted nor rejected of the box, so
        // it needs a handler of its own. It closes with Accepted because any other code is turned
        // into Cancelled after exec.
        QObject::connect(remove, &QPushButton::clicked, &dialog, [&dialog, &result] {
            result = NoteDialogResult::Deleted;
            dialog.done(QDialog::Accepted);
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, &result] {
        result = NoteDialogResult::Saved;
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    edit->setFocus();
    // setPlainText leaves the cursor at the start; with it moved to the end, typing continues an
    // existing note.
    edit->moveCursor(QTextCursor::End);
    if (dialog.exec() != QDialog::Accepted) return NoteDialogResult::Cancelled;
    if (result == NoteDialogResult::Saved) *text = edit->toPlainText();
    return result;
}
