// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// "Preferences": the reader's settings that have no dialog of their own, a group per topic.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/speech.h"
#include "qt/dialogs/day_rule_group.h"
#include "qt/dialogs/dialogs.h"
#include "qt/dialogs/reminder_group.h"
#include "qt/dialogs/sync_folder_group.h"
#include "qt/platform/qt_text.h"
#include "resources/texts.h"
#include "settings/theme.h"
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
    {Theme::HighContrast, "High contrast"},
};

// Reading aloud: the engine's voices, the rate and the volume, taken when the dialog is accepted.
struct SpeechControls {
    QComboBox* voice;
    QSlider* rate;
    QSpinBox* volume;
};

// How long the list waits for the engine's voices before it says there are none.
constexpr int kVoiceWaitMs = 5000;

// Fills the list with the engine's voices once it has said which it has: at once when it has,
// else from a timer of the dialog's, so that the dialog shows without waiting on the engine.
void FillVoices(QComboBox* list, const Settings& settings) {
    const QString stored = ToQString(std::u16string_view(settings.speechVoice));
    const auto fill = [list, stored](const SpeechAnswer* answer, const QString& none) {
        const QString chosen = list->count() > 0 ? list->currentData().toString() : stored;
        list->clear();
        list->addItem(TrQ("The engine's own"), QString());
        if (answer) {
            for (const std::u16string& name : answer->voices) {
                list->addItem(ToQString(name), ToQString(name));
            }
        }
        if (!stored.isEmpty() && list->findData(stored) < 0) {
            // Kept for an engine that has it again.
            list->addItem(stored + TrQ(" (not available)"), stored);
        }
        list->setToolTip(none);
        if (!none.isEmpty()) {
            // Said in the list itself, as an entry that cannot be chosen.
            list->addItem(none);
            if (auto* model = qobject_cast<QStandardItemModel*>(list->model())) {
                model->item(list->count() - 1)->setEnabled(false);
            }
        }
        list->setCurrentIndex(std::max(0, list->findData(chosen)));
    };
    if (!InstalledSpeechService()) {
        fill(nullptr, TrQ("No voice: no speech engine in this build."));
        return;
    }
    const auto answered = [fill](const SpeechAnswer& answer) {
        fill(&answer, answer.unavailable.empty() && !answer.voices.empty()
                          ? QString()
                          : TrQ("No voice: ") + (answer.unavailable.empty()
                                                     ? TrQ("the engine has none.")
                                                     : ToQString(answer.unavailable)));
    };
    const SpeechAnswer now = AskSpeechService();
    if (now.known) {
        answered(now);
        return;
    }
    fill(nullptr, TrQ("Asking the speech engine for its voices…"));
    auto* wait = new QTimer(list);
    wait->setInterval(50);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    QObject::connect(wait, &QTimer::timeout, list, [wait, since, fill, answered] {
        const SpeechAnswer answer = AskSpeechService();
        if (answer.known) {
            answered(answer);
        } else if (since->elapsed() >= kVoiceWaitMs) {
            fill(nullptr, TrQ("No voice: the speech engine did not answer within %1 "
                              "seconds.")
                              .arg(kVoiceWaitMs / 1000));
        } else {
            return;
        }
        wait->stop();
    });
    wait->start();
}

SpeechControls AddSpeechGroup(QDialog& dialog, QVBoxLayout* layout, const Settings& settings) {
    auto* group = new QGroupBox(TrQ("Reading aloud"), &dialog);
    auto* form = new QFormLayout(group);
    SpeechControls c{new QComboBox(group), new QSlider(Qt::Horizontal, group), new QSpinBox(group)};
    c.voice->setObjectName(QStringLiteral("SpeechVoice"));
    // As wide as a voice's name, not as the engine's reason for having none: that one would
    // double the dialog's width (and its first paint) when it comes; the open list shows it whole.
    c.voice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c.voice->setMinimumContentsLength(24);
    FillVoices(c.voice, settings);
    form->addRow(TrQ("&Voice:"), c.voice);
    c.rate->setObjectName(QStringLiteral("SpeechRate"));
    c.rate->setRange(-kMaxSpeechRate, kMaxSpeechRate);
    c.rate->setValue(settings.speechRate);
    c.rate->setTickPosition(QSlider::TicksBelow);
    c.rate->setAccessibleName(TrQ("Rate, slower to faster"));
    form->addRow(TrQ("R&ate:"), c.rate);
    c.volume->setObjectName(QStringLiteral("SpeechVolume"));
    c.volume->setRange(0, 100);
    c.volume->setSuffix(QStringLiteral(" %"));
    c.volume->setValue(settings.speechVolume);
    form->addRow(TrQ("Vol&ume:"), c.volume);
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

// Appearance: the theme and the reading column, each applied as it changes.
struct AppearanceControls {
    QComboBox* theme;
    QSpinBox* column;
};

// Each topic is a group with a form of its own, so that later settings find their place.
AppearanceControls AddAppearanceGroup(QDialog& dialog, QVBoxLayout* layout,
                                      const Settings& settings) {
    auto* look = new QGroupBox(TrQ("Appearance"), &dialog);
    auto* lookForm = new QFormLayout(look);
    auto* theme = new QComboBox(look);
    theme->setObjectName(QStringLiteral("Theme"));
    for (const ThemeEntry& e : kThemes) {
        theme->addItem(TrQ(e.label), static_cast<int>(e.theme));
    }
    theme->setCurrentIndex(theme->findData(static_cast<int>(settings.theme)));
    lookForm->addRow(TrQ("&Theme:"), theme);

    auto* column = new QSpinBox(look);
    column->setObjectName(QStringLiteral("ReadingColumn"));
    column->setRange(0, 200);
    column->setSuffix(QStringLiteral(" em"));
    column->setSpecialValueText(TrQ("Full width"));
    column->setValue(settings.readingColumn);
    lookForm->addRow(TrQ("&Reading column:"), column);
    layout->addWidget(look);
    return {theme, column};
}

// The days read: the automatic rule and the count behind, taken at OK.
struct StudyControls {
    QCheckBox* automatic;
    QCheckBox* showBehind;
};

StudyControls AddStudyGroup(QDialog& dialog, QVBoxLayout* layout, const Settings& settings) {
    auto* study = new QGroupBox(TrQ("Study progress"), &dialog);
    auto* studyForm = new QFormLayout(study);
    auto* automatic =
        new QCheckBox(TrQ("Count a lesson as read when its &end has been shown"), study);
    automatic->setObjectName(QStringLiteral("AutoReadMarks"));
    automatic->setChecked(gReader.progress.automatic);
    studyForm->addRow(automatic);
    auto* showBehind = new QCheckBox(TrQ("S&how how many days behind in the date bar"), study);
    showBehind->setObjectName(QStringLiteral("ShowBehind"));
    showBehind->setChecked(settings.showBehind != 0);
    studyForm->addRow(showBehind);
    layout->addWidget(study);
    return {automatic, showBehind};
}

// The text read: every built one, by name and language.
QComboBox* AddReadingGroup(QDialog& dialog, QVBoxLayout* layout, const Settings& settings) {
    auto* reading = new QGroupBox(TrQ("Reading"), &dialog);
    auto* readingForm = new QFormLayout(reading);
    auto* text = new QComboBox(reading);
    text->setObjectName(QStringLiteral("Text"));
    for (const TextEntry& t : InstalledTexts()) {
        text->addItem(QString::fromLatin1(t.name.data(), static_cast<qsizetype>(t.name.size())) +
                      QStringLiteral(" (") + TrQ(std::string(t.language).c_str()) +
                      QLatin1Char(')'));
    }
    text->setCurrentIndex(settings.text);
    readingForm->addRow(TrQ("Te&xt:"), text);
    layout->addWidget(reading);
    return text;
}

// The settings changed while the dialog is open, as they were when it opened.
struct LiveValues {
    Theme theme;
    int32_t readingColumn;
    int32_t text;
};

LiveValues LiveValuesOf(const Settings& settings) {
    return {settings.theme, settings.readingColumn, settings.text};
}

// Each change is made at once and reported to apply.
void ApplyAsChanged(QDialog& dialog, const AppearanceControls& look, QComboBox* text,
                    Settings& settings, const std::function<void()>& apply) {
    QComboBox* theme = look.theme;
    QObject::connect(theme, &QComboBox::currentIndexChanged, &dialog,
                     [theme, &settings, &apply](int index) {
                         if (index < 0) return;
                         settings.theme = static_cast<Theme>(theme->itemData(index).toInt());
                         apply();
                     });
    QObject::connect(text, &QComboBox::currentIndexChanged, &dialog,
                     [&settings, &apply](int index) {
                         if (index < 0) return;
                         settings.text = index;
                         apply();
                     });
    QObject::connect(look.column, &QSpinBox::valueChanged, &dialog, [&settings, &apply](int value) {
        settings.readingColumn = value;
        apply();
    });
}

// Cancel: the values changed at once go back, reported once more.
void PutBack(const LiveValues& old, Settings& settings, const std::function<void()>& apply) {
    const LiveValues now = LiveValuesOf(settings);
    if (now.theme == old.theme && now.readingColumn == old.readingColumn && now.text == old.text) {
        return;
    }
    settings.theme = old.theme;
    settings.readingColumn = old.readingColumn;
    settings.text = old.text;
    apply();
}

// OK: the read rule and the count behind.
void TakeStudyChoices(const StudyControls& c, Settings& settings) {
    gReader.progress.automatic = c.automatic->isChecked();
    settings.showBehind = c.showBehind->isChecked() ? 1 : 0;
}

}  // namespace

int ShowPreferences(QWidget* owner, const std::function<void()>& apply) {
    Settings& settings = gReader.settings;
    const LiveValues old = LiveValuesOf(settings);

    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("PreferencesDialog"));
    dialog.setWindowTitle(TrQ("Preferences"));
    // The groups scroll on a screen too small for them; OK and Cancel stay below, always seen.
    auto* outer = new QVBoxLayout(&dialog);
    auto* contents = new QWidget;
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(0, 0, 0, 0);

    const AppearanceControls look = AddAppearanceGroup(dialog, layout, settings);
    auto* dayRule = new DayRuleGroup(&dialog);
    layout->addWidget(dayRule->box());
    const StudyControls study = AddStudyGroup(dialog, layout, settings);
    auto* reminder = new ReminderGroup(
        &dialog, dayRule->box()->findChild<QComboBox*>(QStringLiteral("DayBegins")));
    layout->addWidget(reminder->box());
    QComboBox* text = AddReadingGroup(dialog, layout, settings);
    const SpeechControls speech = AddSpeechGroup(dialog, layout, settings);
    auto* sync = new SyncFolderGroup(&dialog);
    layout->addWidget(sync->box());

    layout->addStretch();
    outer->addWidget(ScrollingContents(&dialog, contents), 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    outer->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (dayRule->Accept()) dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    ApplyAsChanged(dialog, look, text, settings, apply);

    if (dialog.exec() == QDialog::Accepted) {
        TakeStudyChoices(study, settings);
        reminder->Accept();
        TakeSpeechChoices(speech, settings);
        sync->Accept();
        return 1;
    }
    PutBack(old, settings, apply);
    return 2;
}
