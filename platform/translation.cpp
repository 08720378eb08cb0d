// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The message catalogue: its .mo reader, the choice of language and the lookups.
#include "platform/translation.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/text_codec.h"
#include "platform/windows1252.h"

namespace {

// The state behind every lookup. StartTranslation picks a file, ParseCatalogue turns it into a
// table and UseMessages installs that here; the Tr functions then read it, falling back to the
// English they were given. Nothing here locks, and TrBytes writes during a lookup, so calls from
// different threads must not overlap.
struct Catalogue {
    MessageTable table;
    // Empty whenever the table is empty; UseMessages keeps the two in step.
    std::string language;
    MessageTable bytes;    // TrBytes's answers so far
    bool english = false;  // an EnglishTextsScope lives
};
Catalogue& Current() {
    static Catalogue catalogue;
    return catalogue;
}

const MessageTable kNoMessages;

// The table lookups go to: none while English is asked for.
const MessageTable& Table() {
    const Catalogue& c = Current();
    return c.english ? kNoMessages : c.table;
}

constexpr uint32_t kMagic = 0x950412de;
// 16 << 20 is 16,777,216 bytes, the limit StartTranslation hands to ReadWholeFile.
constexpr size_t kMaxCatalogue = 16u << 20;

// Builds the value byte by byte, so the host's own byte order does not matter: de 12 04 95 reads
// as 0x950412de without swap. The caller must have checked that four bytes exist at `at`.
uint32_t Word(std::string_view bytes, size_t at, bool swap) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto b = static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
        v |= static_cast<uint32_t>(b) << (swap ? 8 * (3 - i) : 8 * i);
    }
    return v;
}

// The string the table's entry I names; false when it reaches outside the bytes.
bool Entry(std::string_view bytes, uint32_t tableAt, uint32_t i, bool swap, std::string_view* out) {
    // Reckoned in 64 bits because the file chooses these numbers: a table at 0xFFFFFFF8 with i = 1
    // gives 0x100000000, which fails the check below, where 32 bits would wrap to 0 and pass.
    const uint64_t at = uint64_t{tableAt} + 8 * uint64_t{i};
    if (at + 8 > bytes.size()) return false;
    const uint32_t length = Word(bytes, static_cast<size_t>(at), swap);
    const uint32_t offset = Word(bytes, static_cast<size_t>(at) + 4, swap);
    if (uint64_t{offset} + length > bytes.size()) return false;
    *out = bytes.substr(offset, length);
    return true;
}

// "es_ES.UTF-8@euro" -> "es_ES", "es".
void AddLanguage(std::string_view name, std::vector<std::string>* out) {
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty()) return;
    const std::string_view base = name.substr(0, name.find('_'));
    // The full name goes first so that a regional catalogue is tried before the general one. For
    // "es" both are equal and the search adds it once.
    for (const std::string_view n : {name, base}) {
        if (std::find(out->begin(), out->end(), n) == out->end()) out->emplace_back(n);
    }
}

// Compares the whole part before the first separator, so "en_GB.UTF-8" is English and "eng" is
// not.
bool IsEnglish(std::string_view name) { return name.substr(0, name.find_first_of("_.@")) == "en"; }

}  // namespace

// The result is built in a local table and moved out at the end, so a false return leaves *out
// empty, never half filled.
bool ParseCatalogue(std::string_view bytes, MessageTable* out) {
    out->clear();
    // The header fields read below are five 4-byte words, at offsets 0 to 16; Word does no bounds
    // check of its own.
    if (bytes.size() < 20) return false;
    bool swap = false;
    // The magic number tells the file's byte order: if it matches only when read reversed, every
    // later word is read reversed too.
    if (Word(bytes, 0, false) != kMagic) {
        if (Word(bytes, 0, true) != kMagic) return false;
        swap = true;
    }
    // Only major revision 0 is laid out as read here.
    if ((Word(bytes, 4, swap) >> 16) != 0) return false;
    const uint32_t count = Word(bytes, 8, swap);
    const uint32_t ids = Word(bytes, 12, swap);
    const uint32_t texts = Word(bytes, 16, swap);
    // Each entry takes 8 bytes in a table, so a larger count cannot be genuine; this also bounds
    // the loop.
    if (uint64_t{count} * 8 > bytes.size()) return false;
    MessageTable table;
    for (uint32_t i = 0; i < count; ++i) {
        std::string_view id;
        std::string_view text;
        if (!Entry(bytes, ids, i, swap, &id) || !Entry(bytes, texts, i, swap, &text)) return false;
        // A plural entry holds its forms one after another, each ended by a NUL.
        id = id.substr(0, id.find('\0'));
        text = text.substr(0, text.find('\0'));
        // In gettext files the empty id holds the catalogue's header, which is no message. An
        // empty text means untranslated, and leaving it out makes the lookup fall back to English.
        if (id.empty() || text.empty()) continue;
        // The strings are copied, so the table does not depend on `bytes`; of two equal ids the
        // first stays.
        table.emplace(std::string(id), std::string(text));
    }
    *out = std::move(table);
    return true;
}

// Returns catalogue names, best first; an empty list means English. LANGUAGE "ca:es" with LANG
// "es_ES.UTF-8" gives ca, es, es_ES, while "de:en:fr" gives only de.
std::vector<std::string> WantedLanguages(const char* language, const char* lcAll,
                                         const char* lcMessages, const char* lang) {
    std::vector<std::string> out;
    const char* locale = nullptr;
    // The first variable that is set and not empty decides; the others are not looked at.
    for (const char* v : {lcAll, lcMessages, lang}) {
        if (v && *v) {
            locale = v;
            break;
        }
    }
    // A C or POSIX locale turns translation off even when LANGUAGE is set, as in gettext. The "C."
    // prefix covers "C.UTF-8".
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0 ||
        std::strncmp(locale, "C.", 2) == 0) {
        return out;
    }
    std::vector<std::string_view> names;
    if (language && *language) {
        std::string_view list = language;
        while (!list.empty()) {
            const size_t colon = list.find(':');
            names.push_back(list.substr(0, colon));
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    // The locale comes after LANGUAGE's list, as the last resort.
    names.emplace_back(locale);
    for (const std::string_view name : names) {
        if (name.empty()) continue;
        // English needs no catalogue, so whatever follows it is wanted less than the built-in
        // texts.
        if (IsEnglish(name)) break;
        AddLanguage(name, &out);
    }
    return out;
}

std::string StartTranslation(const std::vector<std::string>& localeDirs) {
    const std::vector<std::string> wanted =
        WantedLanguages(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                        std::getenv("LANG"));
    // Languages are the outer loop, so a preferred language found in the last folder wins over a
    // lesser one in the first.
    for (const std::string& language : wanted) {
        // Only a plain name may become part of a path.
        if (language.find('/') != std::string::npos || language.starts_with('.')) continue;
        for (const std::string& dir : localeDirs) {
            const std::string path =
                dir + "/" + language + "/LC_MESSAGES/" + kCatalogueDomain + ".mo";
            std::string bytes;
            std::string error;
            if (ReadWholeFile(path, kMaxCatalogue, &bytes, &error) != FileReadResult::Ok) continue;
            MessageTable table;
            // A damaged catalogue is passed over like a missing one, and the search goes on.
            if (!ParseCatalogue(bytes, &table)) continue;
            UseMessages(std::move(table), language);
            return language;
        }
    }
    // Installing an empty table also removes the catalogue of an earlier call.
    UseMessages({}, "");
    return "";
}

std::vector<std::string> ProgramLocaleDirs() {
    std::vector<std::string> dirs;
    std::string self(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size());
    // readlink cuts a long path without saying so, so a result that fills the buffer is refused.
    if (n <= 0 || static_cast<size_t>(n) >= self.size()) return dirs;
    self.resize(static_cast<size_t>(n));
    // For /opt/app/bin/x the folders are /opt/app/bin/locale and /opt/app/bin/../share/locale.
    const std::string folder = self.substr(0, self.rfind('/'));
    dirs.push_back(folder + "/locale");
    dirs.push_back(folder + "/../share/locale");
    return dirs;
}

// Ends the use of pointers that TrC and TrBytes gave out from the previous tables. The cached
// bytes must go too, or TrBytes would go on answering in the old language.
void UseMessages(MessageTable table, std::string language) {
    Catalogue& c = Current();
    c.table = std::move(table);
    c.bytes.clear();
    c.language = c.table.empty() ? std::string() : std::move(language);
}

const std::string& MessageLanguage() {
    // Static because the function returns a reference.
    static const std::string kEnglish;
    return Current().english ? kEnglish : Current().language;
}

// Saving the earlier value lets scopes nest: an inner scope's end restores true, and only the
// outermost brings the translations back. They must end in reverse order.
EnglishTextsScope::EnglishTextsScope() : was_(Current().english) { Current().english = true; }
EnglishTextsScope::~EnglishTextsScope() { Current().english = was_; }

// Returns the caller's own pointer when there is no translation, which TrBytes relies on;
// otherwise a pointer into the installed table.
const char* TrC(const char* english) {
    const MessageTable& table = Table();
    if (table.empty() || !english) return english;
    const auto it = table.find(std::string_view(english));
    return it == table.end() ? english : it->second.c_str();
}

std::string Tr8(std::string_view english) {
    const MessageTable& table = Table();
    const auto it = table.find(english);
    return it == table.end() ? std::string(english) : it->second;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::u16string wide;
    if (!Utf8ToUtf16(utf8, &wide)) return std::string(utf8.size(), '?');
    std::string out;
    for (const char16_t c : wide) {
        const int byte = UnicodeToWindows1252(c);
        // A result of 0 becomes '?' as well, so no NUL can cut short the string TrBytes returns.
        out.push_back(byte > 0 ? static_cast<char>(byte) : '?');
    }
    return out;
}

const char* TrBytes(const char* english) {
    Catalogue& c = Current();
    const char* text = TrC(english);
    // Compares pointers, not text: the same pointer means nothing was found, so nothing is
    // converted or cached.
    if (text == english) return english;
    const auto it = c.bytes.find(std::string_view(english));
    if (it != c.bytes.end()) return it->second.c_str();
    return c.bytes.emplace(english, Utf8ToWindows1252(text)).first->second.c_str();
}

std::u16string Tr(std::u16string_view english) {
    const MessageTable& table = Table();
    if (table.empty()) return std::u16string(english);
    std::string key;
    // The table's keys are UTF-8. Text that fails to convert, in either direction, comes back as
    // the English given.
    if (!Utf16ToUtf8(english, &key)) return std::u16string(english);
    const auto it = table.find(key);
    std::u16string out;
    if (it == table.end() || !Utf8ToUtf16(it->second, &out)) return std::u16string(english);
    return out;
}

namespace {

// Replaces %1 to %9 by the arguments and %% by one percent sign: "%2 of %1, 5%%" with a and b
// gives "b of a, 5%". Inserted arguments are not scanned again, so a % inside them stays, and
// "%10" is %1 followed by a 0.
template <typename Char>
std::basic_string<Char> FillAny(std::basic_string_view<Char> format,
                                std::initializer_list<std::basic_string_view<Char>> args) {
    std::basic_string<Char> out;
    for (size_t i = 0; i < format.size(); ++i) {
        const Char c = format[i];
        if (c == Char('%') && i + 1 < format.size()) {
            const Char next = format[i + 1];
            if (next == Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (next >= Char('1') && next <= Char('9')) {
                const auto n = static_cast<size_t>(next - Char('1'));
                if (n < args.size()) {
                    out += *(args.begin() + n);
                    ++i;
                    continue;
                }
            }
        }
        // Also reached by a % at the very end and by a number with no argument, such as %3 with
        // two, so both stay visible as written.
        out += c;
    }
    return out;
}

}  // namespace

std::u16string Fill(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
    return FillAny<char16_t>(format, args);
}

std::string Fill8(std::string_view format, std::initializer_list<std::string_view> args) {
    return FillAny<char>(format, args);
}
