// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Text between the program's UTF-16 strings and Qt's, which share one code unit layout.
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <QString>
#include <string>
#include <string_view>

#include "platform/translation.h"

inline QString ToQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Valid while the QString lives and is not changed.
inline std::u16string_view ViewOfQString(const QString& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                               static_cast<size_t>(text.size()));
}

inline std::u16string FromQString(const QString& text) {
    return std::u16string(ViewOfQString(text));
}

// A text of the program in the reader's language (platform/translation.h).
inline QString TrQ(const char* english) { return QString::fromUtf8(TrC(english)); }
inline QString TrQ(std::u16string_view english) { return ToQString(Tr(english)); }
