// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The accessible interface of a menu's items.
#include "qt/window/accessible_menu.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Gives each action of a marked menu an accessible interface of its own. MakeMenuAccessible sets
// the property named here, and Factory answers for a QAction only when its parent is a QMenu that
// has the property and still lists the action. The interface keeps no copy of the label: it splits
// the action's text anew on each query, so a changed label needs no notice here. A press goes back
// through the action's own trigger, once the menu is hidden.
const char kMarked[] = "dayleafAccessibleItems";

// "Pr&eferences…\tCtrl+," is the label "Preferences…", the mnemonic E and the shortcut Ctrl+,.
struct ItemLabel {
    QString name;
    QString shortcut;
    QChar mnemonic;
};

// Cuts at the first tab, then drops the markers from the part before it. "Save && E&xit\tCtrl+Q"
// gives the name "Save & Exit", the mnemonic X and the shortcut Ctrl+Q.
ItemLabel SplitLabel(const QString& text) {
    ItemLabel label;
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    const QString shown = tab < 0 ? text : text.left(tab);
    if (tab >= 0) label.shortcut = text.mid(tab + 1).trimmed();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // A marker at the very end has no character to mark, so it stays in the name as a plain
        // ampersand.
        if (shown.at(i) == QLatin1Char('&') && i + 1 < shown.size()) {
            ++i;
            // A doubled ampersand stands for one literal character and is no mnemonic; of several
            // marked characters the first one counts.
            if (shown.at(i) != QLatin1Char('&') && label.mnemonic.isNull()) {
                label.mnemonic = shown.at(i).toUpper();
            }
        }
        label.name.append(shown.at(i));
    }
    return label;
}

class MenuItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccessible(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    // Both pointers are QPointers and turn null when the menu or the action is destroyed, while
    // assistive technology may still hold this interface. Methods that use both check this first.
    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override {
        if (!isValid() || action_->isSeparator()) return {};
        const ItemLabel label = SplitLabel(action_->text());
        switch (t) {
            case QAccessible::Name: return label.name;
            case QAccessible::Accelerator:
                if (!label.shortcut.isEmpty()) return label.shortcut;
                // Without a shortcut after the tab, the mnemonic serves as the accelerator:
                // "&Open" answers "Alt+O".
                return label.mnemonic.isNull() ? QString()
                                               : QStringLiteral("Alt+") + label.mnemonic;
            case QAccessible::Description: {
                // The tooltip when it says more than the label: why an item is disabled.
                const QString tip = action_->toolTip();
                return tip == label.name || tip == action_->text() ? QString() : tip;
            }
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) return {};
        // The geometry is in the menu's own coordinates, while accessible rectangles are in screen
        // coordinates; the size needs no mapping.
        const QRect r = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.invisible = !menu_->isVisible() || !action_->isVisible();
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        // Taken from disabled, so separators are not focusable either.
        s.focusable = !s.disabled;
        s.focused = menu_->isVisible() && menu_->activeAction() == action_;
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The caller receives a bare void pointer, so the cast must come first: the action
        // interface is the second base, and its address differs from that of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator() || !action_->isEnabled()) return {};
        return {pressAction()};
    }
    void doAction(const QString& name) override {
        // An empty list of names also covers an action that is gone, a separator and a disabled
        // item, so none of them closes the menu.
        if (name != pressAction() || actionNames().isEmpty()) return;
        // As a click does: the menu closes, then the command runs, at the loop's next turn so
        // that a dialog it opens does not hold up the answer to assistive technology.
        menu_->hide();
        // The action is the timer's context and the lambda holds its own QPointer, so nothing here
        // depends on this interface still existing at the next turn. Enabled is tested again
        // because it can change in between.
        QTimer::singleShot(0, action_.data(), [action = action_] {
            if (action && action->isEnabled()) action->trigger();
        });
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || !isValid()) return {};
        // Assistive technology reads "mnemonic;sequence;shortcut".
        const ItemLabel label = SplitLabel(action_->text());
        if (label.mnemonic.isNull() && label.shortcut.isEmpty()) return {};
        // The position in the list carries the meaning, so a missing part stays as an empty
        // string: "&Open\tCtrl+O" gives "O", "", "Ctrl+O".
        return {label.mnemonic.isNull() ? QString() : QString(label.mnemonic), QString(),
                label.shortcut};
    }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// Null tells Qt to go on to other factories, so objects that are not items of a marked menu keep
// their usual interface. Qt takes ownership of the interface returned.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (!action) return nullptr;
    auto* menu = qobject_cast<QMenu*>(action->parent());
    // Being the parent is not enough: an action can be owned by the menu and no longer be listed
    // in it, and it would then have no place there to report.
    if (!menu || !menu->property(kMarked).toBool() || !menu->actions().contains(action)) {
        return nullptr;
    }
    return new MenuItemAccessible(menu, action);
}

}  // namespace

void MakeMenuAccessible(QMenu* menu) {
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&Factory);
        installed = true;
    }
    menu->setProperty(kMarked, true);
    // A menu opened by the mouse shows no highlight; opened by assistive technology or the
    // keyboard its first item takes the focus, so that the reader hears where it is.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
        // The signal comes before the menu is visible, so the choice waits for the next turn of
        // the loop. By then the menu may have closed or have an active item already, and that item
        // is kept.
        QTimer::singleShot(0, menu, [menu] {
            if (!menu->isVisible() || menu->activeAction()) return;
            for (QAction* a : menu->actions()) {
                if (!a->isSeparator() && a->isEnabled() && a->isVisible()) {
                    menu->setActiveAction(a);
                    break;
                }
            }
        });
    });
}
