// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Preferences": the reader's settings that have no dialog of their own, a group per topic.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSlider>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "qt/dialogs/day_rule_group.h"
#include "qt/dialogs/dialogs.h"
#include "platform/message_box.h"
#include "qt/platform/qt_text.h"
#include "platform/speech.h"
#include "resources/texts.h"
#include "settings/theme.h"
#include "shell/reminder.h"
#include "state/reader_state.h"

namespace {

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

// Reading aloud: the engine's voices, the rate and the volume, taken when the dialog is accepted.
struct SpeechControls {
    QComboBox* voice;
    QSlider* rate;
    QSpinBox* volume;
};

SpeechControls AddSpeechGroup(QDialog& dialog, QVBoxLayout* layout, const Settings& settings) {
    auto* group = new QGroupBox(QStringLiteral("Reading aloud"), &dialog);
    auto* form = new QFormLayout(group);
    SpeechControls c{new QComboBox(group), new QSlider(Qt::Horizontal, group), new QSpinBox(group)};
    c.voice->setObjectName(QStringLiteral("SpeechVoice"));
    c.voice->addItem(QStringLiteral("The engine's own"), QString());
    SpeechService* speech = InstalledSpeechService();
    if (speech) {
        for (const std::u16string& name : speech->Voices()) {
            c.voice->addItem(ToQString(name), ToQString(name));
        }
    }
    const QString stored = ToQString(std::u16string_view(settings.speechVoice));
    if (!stored.isEmpty() && c.voice->findData(stored) < 0) {
        // Kept for an engine that has it again.
        c.voice->addItem(stored + QStringLiteral(" (not available)"), stored);
    }
    c.voice->setCurrentIndex(std::max(0, c.voice->findData(stored)));
    if (c.voice->count() == 1) {
        c.voice->setToolTip(speech ? ToQString(speech->Unavailable())
                                   : QStringLiteral("No speech engine in this build."));
    }
    form->addRow(QStringLiteral("&Voice:"), c.voice);
    c.rate->setObjectName(QStringLiteral("SpeechRate"));
    c.rate->setRange(-kMaxSpeechRate, kMaxSpeechRate);
    c.rate->setValue(settings.speechRate);
    c.rate->setTickPosition(QSlider::TicksBelow);
    c.rate->setAccessibleName(QStringLiteral("Rate, slower to faster"));
    form->addRow(QStringLiteral("R&ate:"), c.rate);
    c.volume->setObjectName(QStringLiteral("SpeechVolume"));
    c.volume->setRange(0, 100);
    c.volume->setSuffix(QStringLiteral(" %"));
    c.volume->setValue(settings.speechVolume);
    form->addRow(QStringLiteral("Vol&ume:"), c.volume);
    layout->addWidget(group);
    return c;
}

void TakeSpeechChoices(const SpeechControls& c, Settings& settings) {
    const QString voice = c.voice->currentData().toString().left(kVoiceNameUnits - 1);
    std::fill(std::begin(settings.speechVoice), std::end(settings.speechVoice), u'\0');
    const std::u16string_view units = ViewOfQString(voice);
    std::copy(units.begin(), units.end(), settings.speechVoice);
    settings.speechRate = c.rate->value();
    settings.speechVolume = c.volume->value();
}

}  // namespace

int ShowPreferences(QWidget* owner, const std::function<void()>& apply) {
    Settings& settings = gReader.settings;
    const Theme oldTheme = settings.theme;
    const int32_t oldColumn = settings.readingColumn;
    const int32_t oldText = settings.text;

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
    theme->setCurrentIndex(theme->findData(static_cast<int>(settings.theme)));
    lookForm->addRow(QStringLiteral("&Theme:"), theme);

    auto* column = new QSpinBox(look);
    column->setObjectName(QStringLiteral("ReadingColumn"));
    column->setRange(0, 200);
    column->setSuffix(QStringLiteral(" em"));
    column->setSpecialValueText(QStringLiteral("Full width"));
    column->setValue(settings.readingColumn);
    lookForm->addRow(QStringLiteral("&Reading column:"), column);
    layout->addWidget(look);
    auto* dayRule = new DayRuleGroup(&dialog);
    layout->addWidget(dayRule->box());

    // The days read: the automatic rule and the daily reminder, both taken at OK.
    auto* study = new QGroupBox(QStringLiteral("Study progress"), &dialog);
    auto* studyForm = new QFormLayout(study);
    auto* automatic =
        new QCheckBox(QStringLiteral("Count a lesson as read when its &end has been shown"), study);
    automatic->setObjectName(QStringLiteral("AutoReadMarks"));
    automatic->setChecked(gReader.progress.automatic);
    studyForm->addRow(automatic);
    auto* remindRow = new QHBoxLayout;
    auto* remind = new QCheckBox(QStringLiteral("Re&mind me at"), study);
    remind->setObjectName(QStringLiteral("Remind"));
    remind->setChecked(settings.remindAt >= 0);
    auto* remindTime = new QTimeEdit(study);
    remindTime->setObjectName(QStringLiteral("RemindAt"));
    remindTime->setDisplayFormat(QStringLiteral("HH:mm"));
    remindTime->setAccessibleName(QStringLiteral("Reminder time"));
    const int32_t shownMinute = settings.remindAt >= 0 ? settings.remindAt : 8 * 60;
    remindTime->setTime(QTime(shownMinute / 60, shownMinute % 60));
    remindTime->setEnabled(remind->isChecked());
    QObject::connect(remind, &QCheckBox::toggled, remindTime, &QWidget::setEnabled);
    remindRow->addWidget(remind);
    remindRow->addWidget(remindTime);
    remindRow->addStretch();
    studyForm->addRow(remindRow);
    layout->addWidget(study);

    // The text read: every built one, by name and language.
    auto* reading = new QGroupBox(QStringLiteral("Reading"), &dialog);
    auto* readingForm = new QFormLayout(reading);
    auto* text = new QComboBox(reading);
    text->setObjectName(QStringLiteral("Text"));
    for (const TextEntry& t : InstalledTexts()) {
        text->addItem(
            QString::fromLatin1(t.name.data(), static_cast<qsizetype>(t.name.size())) +
            QStringLiteral(" (") +
            QString::fromLatin1(t.language.data(), static_cast<qsizetype>(t.language.size())) +
            QLatin1Char(')'));
    }
    text->setCurrentIndex(settings.text);
    readingForm->addRow(QStringLiteral("Te&xt:"), text);
    layout->addWidget(reading);

    const SpeechControls speech = AddSpeechGroup(dialog, layout, settings);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (dayRule->Accept()) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    QObject::connect(theme, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        if (index < 0) return;
        settings.theme = static_cast<Theme>(theme->itemData(index).toInt());
        apply();
    });
    QObject::connect(text, &QComboBox::currentIndexChanged, &dialog, [&](int index) {
        if (index < 0) return;
        settings.text = index;
        apply();
    });
    QObject::connect(column, &QSpinBox::valueChanged, &dialog, [&](int value) {
        settings.readingColumn = value;
        apply();
    });

    if (dialog.exec() == QDialog::Accepted) {
        gReader.progress.automatic = automatic->isChecked();
        const QTime time = remindTime->time();
        const int32_t minute = remind->isChecked() ? time.hour() * 60 + time.minute() : kNoReminder;
        if (minute != settings.remindAt) {
            std::string why;
            if (ScheduleReminder(DefaultReminderPlaces(), minute, &why)) {
                settings.remindAt = minute;
            } else {
                const QString message =
                    QStringLiteral("The reminder could not be %1:\n%2")
                        .arg(minute >= 0 ? QStringLiteral("set up") : QStringLiteral("removed"),
                             QString::fromStdString(why));
                ShowMessageBox(true, message.toStdU16String(), u"Dayleaf", MbIcon::Exclamation,
                               MbButtons::Ok);
            }
        }
        TakeSpeechChoices(speech, settings);
        return 1;
    }
    if (settings.theme != oldTheme || settings.readingColumn != oldColumn ||
        settings.text != oldText) {
        settings.theme = oldTheme;
        settings.readingColumn = oldColumn;
        settings.text = oldText;
        apply();
    }
    return 2;
}
