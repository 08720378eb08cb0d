// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
#include "qt/platform/desktop_look.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

namespace {

// Follows the desktop's colour scheme and contrast through the settings portal on the session bus.
// The constructor subscribes to changes before it asks for the current values, so a change between
// the two steps is not missed. The answer and the later signals both go through Take, which
// updates the state and reports whether it differs, and Changed is emitted only then. Without a
// bus or a usable answer the defaults stay.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");

// Portals wrap values in variants, some more than once.
QVariant Unwrapped(QVariant value) {
    // The limit bounds the work on a deeply nested value; what is still wrapped after four layers
    // is not a number to the caller.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

// A number the portal sent, or -1 for anything else.
int Number(const QVariant& value) {
    const QVariant v = Unwrapped(value);
    bool ok = false;
    const uint n = v.toUInt(&ok);
    // The cap keeps the cast to int in range and also turns a wrapped negative, such as
    // 4294967295, into -1.
    return ok && n <= 0xffff ? static_cast<int>(n) : -1;
}

}  // namespace

PortalLook::PortalLook(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"),
                QStringLiteral("ssv"), this, SLOT(OnSettingChanged(QDBusMessage)));
    QDBusMessage ask =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("ReadAll"));
    ask << QStringList{kAppearance};
    // The call does not block. If no answer comes within 5000 ms, finished still fires, with an
    // error reply that OnReadAll ignores.
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(ask, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* c) { OnReadAll(c); });
}

void PortalLook::OnReadAll(QDBusPendingCallWatcher* call) {
    // Deleted later rather than at once, because this runs inside the watcher's own signal.
    call->deleteLater();
    const QDBusMessage reply = call->reply();
    // No portal, or one without these settings: the palette decides, as without a portal.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>()) return;
    const QDBusArgument map = first.value<QDBusArgument>();
    if (map.currentType() != QDBusArgument::MapType) return;
    bool changed = false;
    map.beginMap();
    while (!map.atEnd()) {
        QString space;
        QVariantMap values;
        map.beginMapEntry();
        // The entry is read and closed even when its namespace is then skipped, so that the cursor
        // moves on to the next one.
        map >> space >> values;
        map.endMapEntry();
        if (space != kAppearance) continue;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Take stands first so that it runs for each key; with changed on the left, the first
            // change would keep the later values from being stored.
            changed = Take(it.key(), it.value()) || changed;
        }
    }
    map.endMap();
    if (changed) emit Changed();
}

void PortalLook::OnSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The three arguments are the namespace, the key and the new value; the signal also reports
    // other namespaces, which are dropped here.
    if (args.size() != 3 || args.at(0).toString() != kAppearance) return;
    if (Take(args.at(1).toString(), args.at(2))) emit Changed();
}

bool PortalLook::Take(const QString& key, const QVariant& value) {
    // A value that is no number gives -1, which below means no preference or normal contrast.
    const int n = Number(value);
    if (key == QLatin1String("color-scheme")) {
        // A scheme the portal may add later counts as no preference.
        const PortalScheme scheme = n == 1   ? PortalScheme::Dark
                                    : n == 2 ? PortalScheme::Light
                                             : PortalScheme::NoPreference;
        if (scheme == scheme_) return false;
        scheme_ = scheme;
        return true;
    }
    if (key == QLatin1String("contrast")) {
        const bool high = n == 1;
        if (high == highContrast_) return false;
        highContrast_ = high;
        return true;
    }
    return false;
}
