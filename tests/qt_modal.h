// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Answering what a Qt test opens modally: the next dialog, and every message box.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

// Runs `act` on the next modal dialog (not a message box) once it is on screen.
inline void WhenDialogShows(const std::function<void(QDialog*)>& act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || qobject_cast<QMessageBox*>(dialog)) return;
        timer->stop();
        timer->deleteLater();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(50);
        act(dialog);
    });
    timer->start();
}

struct SeenBox {
    QString text, title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers every message box that comes up with `answer` (OK where it has no such button),
// recording it.
class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok) : answer_(answer) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            seen.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons()});
            QAbstractButton* b = box->button(answer_);
            if (!b) b = box->button(QMessageBox::Ok);
            if (b) b->click();
        });
        timer_.start();
    }
    std::vector<SeenBox> seen;

private:
    QMessageBox::StandardButton answer_;
    QTimer timer_;
};
