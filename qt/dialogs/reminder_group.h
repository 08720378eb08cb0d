// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Preferences' group for the daily reminder: at a time of day or some minutes before the day
// ends under the day rule (named beside it, following the rule chosen in the dialog), and a
// last reminder shortly before the end while the lesson is unread.
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QObject>

#include "shell/day_end_reminder.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;

class ReminderGroup final : public QObject {
public:
    // dayRule: the dialog's choice of day rule, whose name the group shows; may be null (the
    // stored rule is named then).
    ReminderGroup(QWidget* parent, QComboBox* dayRule);
    QGroupBox* box() const { return box_; }
    // The plan as the controls give it.
    ReminderPlan Plan() const;
    // Schedules the plan when it differs from the stored one and stores it once that worked;
    // a failure is shown and the stored plan kept.
    void Accept();

private:
    void Update();

    QGroupBox* box_ = nullptr;
    QComboBox* dayRule_ = nullptr;
    QCheckBox* remind_ = nullptr;
    QRadioButton* atKind_ = nullptr;
    QRadioButton* beforeKind_ = nullptr;
    QTimeEdit* at_ = nullptr;
    QSpinBox* before_ = nullptr;
    QLabel* dayEnd_ = nullptr;
    QCheckBox* last_ = nullptr;
};
