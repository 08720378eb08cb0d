// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// What the desktop asks of the colours, from the freedesktop settings portal: its colour scheme
// and its contrast, read at start and followed as they change.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

class QDBusPendingCallWatcher;

// The portal's own numbers for org.freedesktop.appearance color-scheme.
enum class PortalScheme : uint8_t { NoPreference, Dark, Light };

class PortalLook final : public QObject {
    Q_OBJECT

public:
    // Asks the session bus's portal, if there is one, without waiting for its answer.
    explicit PortalLook(QObject* parent);

    // NoPreference until the portal has said otherwise, or when there is no portal.
    PortalScheme Scheme() const { return scheme_; }
    bool HighContrast() const { return highContrast_; }

signals:
    // The scheme or the contrast is not what it was.
    void Changed();

private slots:
    void OnSettingChanged(const QDBusMessage& message);

private:
    void OnReadAll(QDBusPendingCallWatcher* call);
    // True when the value changed what is known.
    bool Take(const QString& key, const QVariant& value);

    PortalScheme scheme_ = PortalScheme::NoPreference;
    bool highContrast_ = false;
};
