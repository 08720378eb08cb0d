// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The Qt platform services as the desktop sees them: what the browser launch hands to the
// desktop's launcher program.
#include "qt/platform/qt_services.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>

#include "dialogs/about_logic.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_images.h"

namespace {

// A stand-in for the desktop's launcher, first on PATH while it lives: it writes the number of
// its arguments and each argument on a line of its own to `launched`.
class FakeLauncher {
public:
    FakeLauncher() : path_(qgetenv("PATH")) {
        launched = dir_.filePath("launched");
        QFile script(dir_.filePath("xdg-open"));
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + launched.toLocal8Bit() +
                     ".part' && mv '" + launched.toLocal8Bit() + ".part' '" +
                     launched.toLocal8Bit() + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", dir_.path().toLocal8Bit() + ":" + path_);
    }
    ~FakeLauncher() { qputenv("PATH", path_); }
    FakeLauncher(const FakeLauncher&) = delete;
    FakeLauncher& operator=(const FakeLauncher&) = delete;

    // The launcher's argument lines, once it has run (empty when it did not run within waitMs).
    QStringList Arguments(int waitMs) {
        QFile f(launched);
        for (int waited = 0; !f.exists() && waited < waitMs; waited += 20) QTest::qWait(20);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        f.close();
        f.remove();
        return lines;
    }

    QString launched;

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

TEST(QtShellOpen, TheLauncherGetsTheAddressExactlyAsBuilt) {
    FakeLauncher launcher;
    InstallQtServices();
    // The whole road of the update check: built, handed to the platform, launched (in a build
    // that has the maker's address).
    UseMakerAddress(u"https://maker.test");
    CheckForUpdates(nullptr);
    const QString update = QString::fromStdU16String(UpdateAddress());
    UseMakerAddress(BuiltMakerAddress());
    ASSERT_TRUE(update.endsWith("/cgi-bin/upgrade?p=arm/Quillmark/Dayleaf%2DEnglish&v=1.84a"));
    EXPECT_EQ(launcher.Arguments(5000), QStringList({"1", update}));

    // Escapes stay as they are, whether or not they stand for characters that need none.
    const std::u16string escaped = u"https://example.org/a%2Db%7E%41?q=%2D%2d&r=a+b#x%2D";
    EXPECT_TRUE(OpenInBrowser(escaped));
    EXPECT_EQ(launcher.Arguments(5000), QStringList({"1", QString::fromStdU16String(escaped)}));
}

TEST(QtShellOpen, WhatIsNotAnAbsoluteAddressNeverReachesTheLauncher) {
    FakeLauncher launcher;
    InstallQtServices();
    const std::u16string refused[] = {
        u"",
        u"https://example.org/a b",      // a blank is not part of an address
        u"https://example.org/\u05D0",   // neither is a character beyond ASCII
        u"https://example.org/%zz",      // a broken escape
        u"--help",                       // no scheme: would read as the launcher's option
        u"example.org/cgi-bin/upgrade",  // no scheme
    };
    for (const std::u16string& address : refused) {
        EXPECT_FALSE(OpenInBrowser(address)) << QString::fromStdU16String(address).toStdString();
    }
    EXPECT_TRUE(launcher.Arguments(300).isEmpty());
}

}  // namespace

// The bar's overflow arrows, fetched only when drawn, are the pictures the style itself draws,
// for either orientation and direction.
TEST(DeferredStyleImages, TheOverflowArrowsAreTheStylesOwn) {
    const QString styleName = QApplication::style()->name();
    DeferBarExtensionImages();
    DeferBarExtensionImages();  // a second call keeps the one style
    std::unique_ptr<QStyle> plain(QStyleFactory::create(styleName));
    ASSERT_NE(plain, nullptr);
    for (QStyle::StandardPixmap which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(testing::Message() << which << " " << direction);
            QStyleOption option;
            option.direction = direction;
            const QIcon deferred = QApplication::style()->standardIcon(which, &option);
            const QIcon direct = plain->standardIcon(which, &option);
            ASSERT_FALSE(deferred.isNull());
            const QImage got = deferred.pixmap(QSize(16, 16)).toImage();
            EXPECT_FALSE(got.isNull());
            EXPECT_EQ(got, direct.pixmap(QSize(16, 16)).toImage());
            // A copy (as a button keeps) draws the same.
            const QIcon copy = deferred;
            EXPECT_EQ(copy.pixmap(QSize(16, 16)).toImage(), got);
        }
    }
    // Everything else is the style the application had.
    const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), styleName);
    EXPECT_EQ(proxy->objectName(), styleName);
}
