// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Go to Verse": a reference field that says what it cannot read and stays open.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"
#include "state/reader_state.h"
#include "textview/verse_lookup.h"

// Asks for a verse reference in a modal dialog and returns true only for one that parses and
// begins in a lesson of the given cycle. The check runs when OK is pressed: a failure fills the
// hidden error label and leaves the dialog open for another try. The result is written to chosen
// just before the dialog is accepted, so a cancel leaves the caller's value untouched.
bool ShowGoToVerse(QWidget* owner, const CycleVerses& cycle, VerseRange* chosen) {
    QDialog dialog(owner);
    dialog.setWindowTitle(TrQ("Go to Verse"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* prompt = new QLabel(TrQ("&Reference (Genesis 12:10, Ps 23:1-3, Sal 23):"));
    auto* field = new QLineEdit;
    field->setAccessibleName(TrQ("Reference"));
    prompt->setBuddy(field);
    auto* error = new QLabel;
    error->setWordWrap(true);
    error->setAccessibleName(TrQ("Error"));
    error->setVisible(false);
    // The theme's own warning colour would not reach 7:1 on every background; bold carries it.
    error->setStyleSheet(QStringLiteral("font-weight: bold"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(prompt);
    layout->addWidget(field);
    layout->addWidget(error);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Capturing the locals by reference works because exec() below does not return until the
    // dialog is done.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QByteArray typed = field->text().toUtf8();
        const ReadReference r =
            ParseReference({typed.constData(), static_cast<size_t>(typed.size())}, cycle,
                           TextLanguageOf(gReader.settings.text));
        // Only the first verse of the range is looked up: for Ps 23:1-3 that is 23:1, and the end
        // of the range is not checked here.
        if (r.ok && LessonOfVerse(cycle, r.range.first)) {
            *chosen = r.range;
            dialog.accept();
            return;
        }
        const std::string message =
            r.ok ? Fill8(Tr8("No lesson of this study cycle holds %1"),
                         {FormatReference(r.range, TextLanguageOf(gReader.settings.text))})
                 : r.message;
        error->setText(QString::fromStdString(message));
        error->setVisible(true);
        // The message also becomes the field's description, so a screen reader can give it when
        // the focus returns there.
        field->setAccessibleDescription(error->text());
        field->selectAll();
        field->setFocus();
    });
    dialog.resize(360, dialog.sizeHint().height());
    FitToScreen(&dialog);
    return dialog.exec() == QDialog::Accepted;
}
