// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The search dialog: the text to find and "Match Case"; OK searches and stays open on a miss.
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "dialogs/search_logic.h"
#include "platform/message_box.h"
#include "platform/qt/qt_text.h"
#include "platform/window_host.h"
#include "settings/settings_model.h"
#include "state/reader_state.h"
#include "textview/search.h"

namespace {

// Edits the search text and the case flag held in gReader.settings, then searches with them. The
// constructor fills both controls from the settings, and OK writes them back in a fixed order:
// text first, then flag, then the search. A character without a byte or a search without a hit
// keeps the dialog open for another try. done(1) ends exec(), whose result ShowSearchDialog passes
// on.
class SearchDialog final : public QDialog {
public:
    explicit SearchDialog(QWidget* owner)
        : QDialog(owner), mainWindow_(dynamic_cast<WindowHost*>(owner)) {
        setWindowTitle(QStringLiteral("Dayleaf"));
        setObjectName(QStringLiteral("searchDialog"));
        auto* label = new QLabel(QStringLiteral("Search"), this);
        edit_ = new QLineEdit(this);
        edit_->setObjectName(QStringLiteral("searchText"));
        // The same limit at which StoreSearchText cuts, so what the user sees in the field is what
        // gets stored.
        edit_->setMaxLength(kSearchTextChars);
        label->setBuddy(edit_);
        matchCase_ = new QCheckBox(QStringLiteral("Match Case"), this);
        matchCase_->setObjectName(QStringLiteral("matchCase"));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(edit_);
        layout->addWidget(matchCase_);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });

        edit_->setText(ToQString(SearchTextForEdit(gReader.settings.searchString)));
        matchCase_->setChecked((gReader.settings.flags & FlagMatchCase) != 0);
        edit_->setFocus();
    }

private:
    void Ok() {
        // text is only a view, so the string it looks into needs a name that lives as long as Ok()
        // uses it.
        const QString typed = edit_->text();
        const std::u16string_view text = ViewOfQString(typed);
        // Runs before the flag is touched: a refused text leaves both settings as they were.
        const SearchTextResult stored = StoreSearchText(text, gReader.settings.searchString);
        if (!stored.ok) {
            // Nothing is stored: the lessons could never hold this character.
            ShowMessageBox(true, UnsearchableMessage(text, stored.badIndex), u"Dayleaf",
                           MbIcon::Exclamation, MbButtons::Ok);
            edit_->setFocus();
            // badIndex counts UTF-16 units, as the field's positions do; an index of 2 selects the
            // third unit.
            edit_->setSelection(static_cast<int>(stored.badIndex), 1);
            return;
        }
        if (matchCase_->isChecked()) {
            gReader.settings.flags |= FlagMatchCase;
        } else {
            gReader.settings.flags &= ~FlagMatchCase;
        }
        // SearchNext is given no text, so text and flag must be in the settings by now. An empty
        // text skips the search and closes the dialog with 1.
        if (gReader.settings.searchString[0] != 0 && SearchNext(mainWindow_) == 0) {
            edit_->setFocus();
            edit_->selectAll();
            return;
        }
        done(1);
    }

    WindowHost* mainWindow_;  // null: the window the view was built for
    QLineEdit* edit_ = nullptr;
    QCheckBox* matchCase_ = nullptr;
};

}  // namespace

int ShowSearchDialog(QWidget* owner) {
    SearchDialog dialog(owner);
    // Leaving by Escape gives exec() the value 0, which becomes 2 here.
    return dialog.exec() == 1 ? 1 : 2;
}
