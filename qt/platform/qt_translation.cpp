// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The catalogues' start on Qt.
#include "qt/platform/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "platform/translation.h"

std::string InstallTranslations(const std::vector<std::string>& localeDirs) {
    static std::unique_ptr<QTranslator> qtOwn;
    if (qtOwn) {
        QCoreApplication::removeTranslator(qtOwn.get());
        qtOwn.reset();
    }
    const std::string language = StartTranslation(localeDirs);
    if (language.empty()) return language;
    auto translator = std::make_unique<QTranslator>();
    // A system without Qt's translations still shows the program's own texts translated.
    if (translator->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator.get());
        qtOwn = std::move(translator);
    }
    return language;
}
