// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Message boxes, clipboard and browser launch on Qt.
#include "qt/platform/qt_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include "qt/platform/qt_text.h"

namespace {

// CR LF from the program's texts becomes one line break on the desktop. A whole message of the
// core is put in the reader's language here; one built from parts is translated as it is built.
QString BoxText(std::u16string_view text) {
    QString s = TrQ(text);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

QMessageBox::Icon ToQtIcon(MbIcon icon) {
    switch (icon) {
        case MbIcon::Exclamation: return QMessageBox::Warning;
        case MbIcon::Stop: return QMessageBox::Critical;
        case MbIcon::Question: return QMessageBox::Question;
        case MbIcon::Information: return QMessageBox::Information;
        case MbIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

MbResult QtMessageBoxes::Show(MbOwner owner, std::u16string_view text, std::u16string_view caption,
                              MbIcon icon, MbButtons buttons) {
    const bool owned = owner == MbOwner::MainWindow;
    QMessageBox box(owned ? owner_ : nullptr);
    box.setIcon(ToQtIcon(icon));
    box.setText(BoxText(text));
    box.setTextFormat(Qt::PlainText);
    // A box without a caption of its own shows the owner's title, as the system does.
    QString title = TrQ(caption);
    if (title.isEmpty() && owned && owner_) title = owner_->windowTitle();
    box.setWindowTitle(title);
    struct Choice {
        QMessageBox::StandardButton button;
        MbResult result;
    };
    Choice choices[3];
    int n = 0;
    switch (buttons) {
        case MbButtons::Ok: choices[n++] = {QMessageBox::Ok, MbResult::Ok}; break;
        case MbButtons::OkCancel:
            choices[n++] = {QMessageBox::Ok, MbResult::Ok};
            choices[n++] = {QMessageBox::Cancel, MbResult::Cancel};
            break;
        case MbButtons::YesNo:
            choices[n++] = {QMessageBox::Yes, MbResult::Yes};
            choices[n++] = {QMessageBox::No, MbResult::No};
            break;
        case MbButtons::YesNoCancel:
            choices[n++] = {QMessageBox::Yes, MbResult::Yes};
            choices[n++] = {QMessageBox::No, MbResult::No};
            choices[n++] = {QMessageBox::Cancel, MbResult::Cancel};
            break;
    }
    QMessageBox::StandardButtons set;
    for (int i = 0; i < n; ++i) set |= choices[i].button;
    box.setStandardButtons(set);
    box.setDefaultButton(choices[0].button);
    // Closing the box with Escape or the title bar counts as its cancel answer, as on the
    // system: Cancel where there is one, else No, else OK.
    box.setEscapeButton(choices[n - 1].button);
    const int answer = box.exec();
    for (int i = 0; i < n; ++i) {
        if (answer == choices[i].button) return choices[i].result;
    }
    return choices[n - 1].result;
}

bool QtClipboard::Open() {
    if (open_ || !QGuiApplication::clipboard()) return false;
    open_ = true;
    return true;
}

void QtClipboard::Close() {
    open_ = false;
    held_.clear();
}

std::optional<std::u16string_view> QtClipboard::UnicodeText() {
    if (!open_) return std::nullopt;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText()) return std::nullopt;
    const QString text = data->text();
    held_.assign(ViewOfQString(text));
    return std::u16string_view(held_);
}

void QtClipboard::SetUnicodeText(std::u16string_view text) {
    if (!open_) return;
    QGuiApplication::clipboard()->setText(ToQString(text), QClipboard::Clipboard);
    held_.clear();
}

bool QtShellOpen::OpenAddress(std::u16string_view address) {
    // Only a whole address in plain ASCII is handed on; the scheme also keeps it from reading as
    // an option of the launcher.
    QByteArray encoded;
    for (const char16_t unit : address) {
        if (unit <= 0x20 || unit >= 0x7F) return false;
        encoded.append(static_cast<char>(unit));
    }
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    // QUrl spells escapes of unreserved characters in plain ("%2D" becomes "-"), and the
    // server is to receive the address as it was built: the desktop's launcher gets the text.
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!launcher.isEmpty()) {
        QProcess process;
        process.setProgram(launcher);
        process.setArguments({QString::fromLatin1(encoded)});
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        return process.startDetached();
    }
    // Without it, the toolkit's own way (which opens the same page) is better than nothing.
    return QDesktopServices::openUrl(url);
}

QtMessageBoxes& QtMessageBoxService() {
    static QtMessageBoxes boxes;
    return boxes;
}

void InstallQtServices() {
    static QtClipboard clipboard;
    static QtShellOpen shell;
    InstallMessageBoxService(&QtMessageBoxService());
    InstallClipboardService(&clipboard);
    InstallShellOpenService(&shell);
}
