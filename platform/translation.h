// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The interface in the reader's language: the English texts are the message ids of a compiled
// gettext catalogue (.mo), chosen from the environment as gettext chooses, and looked up where a
// text is shown. Without a catalogue every text stays English.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The catalogue's name: LOCALEDIR/LANG/LC_MESSAGES/dayleaf.mo.
inline constexpr char kCatalogueDomain[] = "dayleaf";

// English text -> translated text, both UTF-8.
using MessageTable = std::map<std::string, std::string, std::less<>>;

// Reads a .mo file's bytes (either byte order). False, with *out left empty, for bytes that are
// no catalogue or point outside themselves. Plural entries keep their first form; the header and
// untranslated entries are left out.
bool ParseCatalogue(std::string_view bytes, MessageTable* out);

// The languages to look for, most wanted first ("es_ES", "es"), from LANGUAGE, LC_ALL,
// LC_MESSAGES and LANG as gettext reads them: the first set of the last three is the locale;
// "C", "POSIX" or none means untranslated, whatever LANGUAGE says; LANGUAGE's list, when set,
// comes before the locale. An English entry ends the list: the texts are English already.
std::vector<std::string> WantedLanguages(const char* language, const char* lcAll,
                                         const char* lcMessages, const char* lang);

// Loads the first catalogue of the environment's languages found under the folders, in order.
// Returns the language loaded ("es"), or "" when the texts stay English.
std::string StartTranslation(const std::vector<std::string>& localeDirs);
// The folders a program looks in: beside it (the build tree's "locale") and its installed
// share/locale.
std::vector<std::string> ProgramLocaleDirs();

// Replaces (or, with an empty table, drops) the catalogue in use; tests choose their language.
void UseMessages(MessageTable table, std::string language);
// "es" while a catalogue is in use, "" otherwise.
const std::string& MessageLanguage();

// While one lives, every lookup gives the English text and MessageLanguage() is "": what
// programs read (JSON) stays the same in every language.
class EnglishTextsScope {
public:
    EnglishTextsScope();
    ~EnglishTextsScope();
    EnglishTextsScope(const EnglishTextsScope&) = delete;
    EnglishTextsScope& operator=(const EnglishTextsScope&) = delete;

private:
    bool was_;
};

// The text in the reader's language; the English text itself when it has no translation.
std::u16string Tr(std::u16string_view english);
// UTF-8 forms; the pointer stays valid until the catalogue changes.
const char* TrC(const char* english);
std::string Tr8(std::string_view english);
// The translation as lesson bytes (Windows-1252), for what is drawn from byte strings (the date
// bar, the calendar); '?' stands for a character the code page lacks. Valid as TrC's.
const char* TrBytes(const char* english);
std::string Utf8ToWindows1252(std::string_view utf8);

// Puts the arguments in for %1 ... %9, so that a translation can order them as its language
// needs; "%%" is one "%".
std::u16string Fill(std::u16string_view format, std::initializer_list<std::u16string_view> args);
std::string Fill8(std::string_view format, std::initializer_list<std::string_view> args);
