// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Preferences": the reader's settings that have no dialog of their own, a group per topic.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "dialogs/dialogs.h"
#include "settings/theme.h"
#include "state/reader_state.h"

namespace {

// Runs a modal form over the live settings: each change of a control is written straight into
// gReader.settings and followed by apply(), so the caller can show the effect while the dialog is
// still open. Copies of the old values taken at the start serve as the undo: OK just closes, and
// any other way out restores them. The table pairs each theme with its label, and the combo box
// carries the enum value as item data, so rows need not follow the enum's order.
struct ThemeEntry {
    Theme theme;
    const char* label;
};
constexpr ThemeEntry kThemes[] = {
    {Theme::Light, "Light"},
    {Theme::Sepia, "Sepia"},
    {Theme::Dark, "Dark"},
    {Theme::System, "As the desktop"},
};

}  // namespace

int ShowPreferences(QWidget* owner, const std::function<void()>& apply) {
    Settings& settings = gReader.settings;
    const Theme oldTheme = settings.theme;
    const int32_t oldColumn = settings.readingColumn;

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("PreferencesDialog"));
    dialog.setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(&dialog);

    // Each topic is a group with a form of its own, so that later settings find their place.
    auto* look = new QGroupBox(QStringLiteral("Appearance"), &dialog);
    auto* lookForm = new QFormLayout(look);
    auto* theme = new QComboBox(look);
    theme->setObjectName(QStringLiteral("Theme"));
    for (const ThemeEntry& e : kThemes) {
        theme->addItem(QString::fromLatin1(e.label), static_cast<int>(e.theme));
    }
    // Runs before the signals are connected, so filling the form does not call apply(). A theme
    // missing from the table gives -1, which selects nothing.
    theme->setCurrentIndex(theme->findData(static_cast<int>(settings.theme)));
    lookForm->addRow(QStringLiteral("&Theme:"), theme);

    auto* column = new QSpinBox(look);
    column->setObjectName(QStringLiteral("ReadingColumn"));
    column->setRange(0, 200);
    column->setSuffix(QStringLiteral(" em"));
    // Shown in place of the number at the range's minimum, so 0 reads "Full width" and not "0 em".
    column->setSpecialValueText(QStringLiteral("Full width"));
    column->setValue(settings.readingColumn);
    lookForm->addRow(QStringLiteral("&Reading column:"), column);
    layout->addWidget(look);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    QObject::connect(theme, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        // An index of -1 means no selection and has no item data to convert.
        if (index < 0) return;
        settings.theme = static_cast<Theme>(theme->itemData(index).toInt());
        apply();
    });
    QObject::connect(column, &QSpinBox::valueChanged, &dialog, [&](int value) {
        settings.readingColumn = value;
        apply();
    });

    if (dialog.exec() == QDialog::Accepted) return 1;
    // Escape and the window's close button end here too. The comparison spares an apply() when
    // nothing differs from the start.
    if (settings.theme != oldTheme || settings.readingColumn != oldColumn) {
        settings.theme = oldTheme;
        settings.readingColumn = oldColumn;
        apply();
    }
    return 2;
}
