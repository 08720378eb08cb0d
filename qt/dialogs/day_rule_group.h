// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Preferences' group for when the day begins: the rule, the place of the sun (shown with the
// time zone it comes from, editable) and why the rule falls back to midnight, when it does.
#pragma once
#ifndef DAYLEAF_SEES_QT_DIALOGS
#error "qt/dialogs/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QObject>

#include "settings/day_begins.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

class DayRuleGroup final : public QObject {
public:
    explicit DayRuleGroup(QWidget* parent);
    QGroupBox* box() const { return box_; }
    // Stores the choice in gReader.settings; false (nothing stored, the fault shown and the
    // field focused) while a coordinate cannot be read.
    bool Accept();

private:
    void Update();
    bool ReadPlace(int32_t* latitude, int32_t* longitude, QString* fault) const;

    QGroupBox* box_ = nullptr;
    QComboBox* rule_ = nullptr;
    QLineEdit* latitude_ = nullptr;
    QLineEdit* longitude_ = nullptr;
    QLabel* place_ = nullptr;
    QLabel* note_ = nullptr;
};
