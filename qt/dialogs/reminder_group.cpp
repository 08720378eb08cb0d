// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The daily reminder, in Preferences.
#include "qt/dialogs/reminder_group.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTime>
#include <QTimeEdit>
#include <string>

#include "calendar/day_rule.h"
#include "platform/message_box.h"
#include "qt/platform/qt_text.h"
#include "settings/settings_model.h"
#include "shell/reminder.h"
#include "state/reader_state.h"

namespace {

// Shows the stored reminder as editable controls and turns them back into a plan. The constructor
// fills the controls from gReader.settings, and Update then keeps the day-end text and the enabled
// state in step with the check box, the chosen kind and the day rule. Plan only reads the
// controls, while Accept compares that plan with the settings and writes them once the scheduling
// has succeeded.
constexpr int32_t kShownMinute = 8 * 60;  // the time offered while none is stored
constexpr int32_t kShownBefore = 30;

}  // namespace

ReminderGroup::ReminderGroup(QWidget* parent, QComboBox* dayRule)
    : QObject(parent), dayRule_(dayRule) {
    const Settings& s = gReader.settings;
    // Negative means not set; 0 is a real value for both: midnight for remindAt, the very end of
    // the day for remindBefore.
    const bool set = s.remindAt >= 0 || s.remindBefore >= 0;
    box_ = new QGroupBox(TrQ("Reminder"), parent);
    auto* grid = new QGridLayout(box_);
    remind_ = new QCheckBox(TrQ("Re&mind me of today's lesson while it is unread"), box_);
    remind_->setObjectName(QStringLiteral("Remind"));
    remind_->setChecked(set);
    grid->addWidget(remind_, 0, 0, 1, 4);

    atKind_ = new QRadioButton(TrQ("at a &fixed time:"), box_);
    atKind_->setObjectName(QStringLiteral("RemindAtKind"));
    at_ = new QTimeEdit(box_);
    at_->setObjectName(QStringLiteral("RemindAt"));
    at_->setDisplayFormat(QStringLiteral("HH:mm"));
    at_->setAccessibleName(TrQ("Reminder time"));
    // Minutes since midnight, split for the editor: the offered 480 shows as 08:00, a stored 1290
    // as 21:30.
    const int32_t minute = s.remindAt >= 0 ? s.remindAt : kShownMinute;
    at_->setTime(QTime(minute / 60, minute % 60));

    beforeKind_ = new QRadioButton(TrQ("at the day's en&d:"), box_);
    beforeKind_->setObjectName(QStringLiteral("RemindBeforeKind"));
    before_ = new QSpinBox(box_);
    before_->setObjectName(QStringLiteral("RemindBefore"));
    // The range comes before setValue, which clamps: under a spin box's default maximum of 99 a
    // larger stored value would be cut.
    before_->setRange(0, kMostMinutesBefore);
    before_->setSingleStep(5);
    before_->setSuffix(QStringLiteral(" min"));
    before_->setAccessibleName(TrQ("Minutes before the day ends"));
    before_->setValue(s.remindBefore >= 0 ? s.remindBefore : kShownBefore);
    dayEnd_ = new QLabel(box_);
    dayEnd_->setObjectName(QStringLiteral("RemindDayEnd"));

    // The group is exclusive and one button is checked right after, so exactly one kind is chosen
    // from then on; Plan relies on this when it takes "not before" to mean "at".
    auto* kinds = new QButtonGroup(box_);
    kinds->addButton(atKind_);
    kinds->addButton(beforeKind_);
    (s.remindBefore >= 0 ? beforeKind_ : atKind_)->setChecked(true);
    // Indented under the check box that turns them on.
    grid->setColumnMinimumWidth(0, 20);
    grid->addWidget(atKind_, 1, 1);
    grid->addWidget(at_, 1, 2);
    grid->addWidget(beforeKind_, 2, 1);
    grid->addWidget(before_, 2, 2);
    grid->addWidget(dayEnd_, 2, 3);

    last_ = new QCheckBox(
        TrQ("and a la&st reminder %1 minutes before the day ends").arg(kLastReminderLead), box_);
    last_->setObjectName(QStringLiteral("RemindLast"));
    // With no reminder stored the box starts checked, whatever remindLast holds.
    last_->setChecked(!set || s.remindLast);
    grid->addWidget(last_, 3, 1, 1, 3);
    grid->setColumnStretch(3, 1);

    // Turned on, the reminder comes with its last one, as a new one does.
    connect(remind_, &QCheckBox::toggled, this, [this](bool on) {
        if (on) last_->setChecked(true);
        Update();
    });
    // One button's signal is enough: choosing the other kind unchecks this one, which toggles it
    // too.
    connect(atKind_, &QRadioButton::toggled, this, [this] { Update(); });
    if (dayRule_) connect(dayRule_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
    // The controls were filled before the signals were connected, so their first state is applied
    // here.
    Update();
}

void ReminderGroup::Update() {
    // With no combo box or no current item the stored rule is used. Otherwise the item's data must
    // hold a DayBegins value as an integer.
    const DayBegins rule = dayRule_ && dayRule_->currentIndex() >= 0
                               ? static_cast<DayBegins>(dayRule_->currentData().toInt())
                               : gReader.settings.dayBegins;
    const std::string name = DayRuleMomentText(rule);
    dayEnd_->setText(TrQ("before %1").arg(QString::fromStdString(name)));
    before_->setAccessibleDescription(TrQ("The day ends at %1").arg(QString::fromStdString(name)));
    const bool on = remind_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(atKind_), static_cast<QWidget*>(beforeKind_),
                       static_cast<QWidget*>(last_)}) {
        w->setEnabled(on);
    }
    at_->setEnabled(on && atKind_->isChecked());
    before_->setEnabled(on && beforeKind_->isChecked());
    dayEnd_->setEnabled(before_->isEnabled());
}

// At most one of at and before is set, and neither while the check box is off; last carries its
// box's state in either case.
ReminderPlan ReminderGroup::Plan() const {
    ReminderPlan plan;
    plan.at = plan.before = kNoReminder;
    plan.last = last_->isChecked();
    if (!remind_->isChecked()) return plan;
    if (beforeKind_->isChecked()) {
        plan.before = before_->value();
    } else {
        const QTime time = at_->time();
        // The inverse of the constructor's split: 21:30 gives 21 * 60 + 30 = 1290.
        plan.at = time.hour() * 60 + time.minute();
    }
    return plan;
}

void ReminderGroup::Accept() {
    Settings& s = gReader.settings;
    const ReminderPlan plan = Plan();
    const bool wasSet = s.remindAt >= 0 || s.remindBefore >= 0;
    // The last one matters only with a reminder; without one it is kept as it was.
    const bool lastChanged = HasReminder(plan) && plan.last != s.remindLast;
    if (plan.at == s.remindAt && plan.before == s.remindBefore && !lastChanged) return;
    std::string why;
    if (ScheduleReminderPlan(DefaultReminderPlaces(), plan, &why)) {
        s.remindAt = plan.at;
        s.remindBefore = plan.before;
        if (HasReminder(plan)) s.remindLast = plan.last;
        return;
    }
    // Both arguments go in with one arg call, so a "%1" or "%2" inside the reason is not taken for
    // a placeholder.
    const QString message =
        TrQ("The reminder could not be %1:\n%2")
            .arg(HasReminder(plan) ? (wasSet ? TrQ("changed") : TrQ("set up")) : TrQ("removed"),
                 QString::fromStdString(why));
    ShowMessageBox(MbOwner::MainWindow, message.toStdU16String(), u"Dayleaf", MbIcon::Exclamation,
                   MbButtons::Ok);
}
