// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The reader's language for the program's texts and for Qt's own (its buttons, its dialogs).
#pragma once
#ifndef DAYLEAF_SEES_QT_PLATFORM
#error "qt/platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <string>
#include <vector>

// Loads the program's catalogue for the environment's language from the folders and Qt's own
// translation of that language from the system (qtbase_LANG.qm), replacing any loaded before.
// Returns the language, or "" when the interface stays English. Needs the application.
std::string InstallTranslations(const std::vector<std::string>& localeDirs);
