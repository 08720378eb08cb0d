// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The "System" theme following the desktop while the reader runs: a settings portal of the
// test's own on the private session bus it runs on, answering ReadAll and sending SettingChanged.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <cstdio>
#include <memory>

#include "edition_fixture.h"
#include "platform/clock.h"
#include "program_home.h"
#include "qt/window/main_window.h"
#include "settings/theme.h"
#include "state/reader_state.h"

namespace {

using SettingsMap = QMap<QString, QVariantMap>;

const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The portal's Settings interface on a connection of its own, as another process would have it.
class FakePortal final : public QDBusVirtualObject {
public:
    FakePortal() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "portal")) {}
    ~FakePortal() override {
        bus_.unregisterObject(kPath);
        bus_.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus("portal");
    }
    bool Start() {
        qDBusRegisterMetaType<SettingsMap>();
        return bus_.isConnected() &&
               bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")) &&
               bus_.registerVirtualObject(kPath, this);
    }
    // Sets a value and tells the bus, as the portal does when the desktop changes.
    void Change(const QString& key, uint value) {
        values_[key] = value;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << kAppearance << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }
    QVariantMap values_;

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.portal.Settings\">"
            "<method name=\"ReadAll\"><arg type=\"as\" direction=\"in\"/>"
            "<arg type=\"a{sa{sv}}\" direction=\"out\"/></method>"
            "<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/>"
            "</signal></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface || message.member() != QLatin1String("ReadAll")) {
            return false;
        }
        SettingsMap all;
        all[kAppearance] = values_;
        all[QStringLiteral("org.example.other")] = QVariantMap{{"color-scheme", 1u}};
        QDBusMessage reply = message.createReply();
        reply << QVariant::fromValue(all);
        connection.send(reply);
        return true;
    }

private:
    QDBusConnection bus_;
};

constexpr GregorianDate kDay{3, 10, 2025};

class DesktopLookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "run under dbus-run-session: the test brings its own portal";
        ASSERT_NO_FATAL_FAILURE(home_.Make());
        SetFixedLocalDate(kDay);
        edition_ = std::make_unique<FixtureEdition>();
        portal_ = std::make_unique<FakePortal>();
        ASSERT_TRUE(portal_->Start());
    }
    void TearDown() override {
        FinishDayleaf();
        SetFixedLocalDate(std::nullopt);
        edition_.reset();
        portal_.reset();
        ApplyTheme(Theme::Light, false);
    }
    DayleafWindow* Start(const char* theme) {
        QFile f(home_.hive);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_CURRENT_USER\\Quillmark\\Dayleaf-English]\n\"Theme\"=\"");
        f.write(theme);
        f.write("\"\n");
        f.close();
        EXPECT_EQ(StartDayleaf(u""), -1);
        DayleafWindow* w = TheDayleafWindow();
        if (w) {
            w->resize(400, 320);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        }
        return w;
    }
    // The page's colour in the window's picture, at the text area's lower right.
    static Colour PageShown(DayleafWindow* w) {
        const ViewArea& a = gReader.view->area;
        const QColor c(w->Picture().Image().pixel(a.left + a.width - 2, a.top + a.height - 2));
        return Colour{static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                      static_cast<uint8_t>(c.blue())};
    }
    // Milliseconds until the window shows the palette, or -1 after a second.
    static qint64 UntilShown(DayleafWindow* w, const Palette& p) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (gPalette == p && PageShown(w) == p.page) return clock.elapsed();
        }
        return -1;
    }

    ProgramHome home_;
    std::unique_ptr<FixtureEdition> edition_;
    std::unique_ptr<FakePortal> portal_;
};

}  // namespace

// Dark and back as the desktop's scheme changes, high contrast when it asks for more contrast,
// each within a frame or two of the portal's signal.
TEST_F(DesktopLookTest, SystemFollowsThePortalAsItChanges) {
    portal_->values_ = {{"color-scheme", 2u}, {"contrast", 0u}};
    DayleafWindow* w = Start("system");
    ASSERT_TRUE(w && gReader.view);
    ASSERT_GE(UntilShown(w, PaletteOf(Theme::Light, false)), 0);

    struct Step {
        const char* what;
        const char* key;
        uint value;
        Theme as;
        DesktopLook look;
    };
    const Step steps[] = {
        {"dark", "color-scheme", 1, Theme::Dark, {}},
        {"light again", "color-scheme", 2, Theme::Light, {}},
        {"more contrast", "contrast", 1, Theme::HighContrast, {false, false}},
        {"more contrast, dark", "color-scheme", 1, Theme::HighContrast, {true, false}},
        {"no preference: the palette", "color-scheme", 0, Theme::HighContrast, {false, false}},
        {"contrast as usual", "contrast", 0, Theme::Light, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        portal_->Change(QString::fromLatin1(step.key), step.value);
        const qint64 ms = UntilShown(w, PaletteOf(step.as, step.look));
        std::printf("%-28s shown after %lld ms\n", step.what, static_cast<long long>(ms));
        ASSERT_GE(ms, 0) << "not shown in a second";
        EXPECT_LE(ms, 50) << "slower than a frame or two";
    }
}

// A theme of the user's own choosing stays whatever the desktop says.
TEST_F(DesktopLookTest, AChosenThemeIgnoresThePortal) {
    portal_->values_ = {{"color-scheme", 1u}, {"contrast", 1u}};
    DayleafWindow* w = Start("sepia");
    ASSERT_TRUE(w && gReader.view);
    const Palette& sepia = PaletteOf(Theme::Sepia, false);
    ASSERT_GE(UntilShown(w, sepia), 0);
    portal_->Change(QStringLiteral("color-scheme"), 2);
    QTest::qWait(100);
    EXPECT_EQ(gPalette, sepia);
    EXPECT_EQ(PageShown(w), sepia.page);
}

// The portal's word at start: a dark desktop starts the reader dark.
TEST_F(DesktopLookTest, TheStartTakesThePortalsScheme) {
    portal_->values_ = {{"color-scheme", 1u}};
    DayleafWindow* w = Start("system");
    ASSERT_TRUE(w && gReader.view);
    EXPECT_GE(UntilShown(w, PaletteOf(Theme::Dark, false)), 0);
}
