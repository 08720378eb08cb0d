// The .reg text form: parsing, canonical writing, atomic saving and the file-backed registry.
#include "platform/hive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr std::string_view kOldHeader = "REGEDIT4";
constexpr std::string_view kSpace = " \t";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimLeft(std::string_view s) {
    size_t i = s.find_first_not_of(kSpace);
    return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
    size_t i = s.find_last_not_of(kSpace);
    return i == std::string_view::npos ? std::string_view() : s.substr(0, i + 1);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && RegistryNamesEqual(s.substr(0, prefix.size()), prefix);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// 1 to `maxDigits` hex digits, the whole of s.
bool ParseHexNumber(std::string_view s, size_t maxDigits, uint32_t* out) {
    if (s.empty() || s.size() > maxDigits) return false;
    uint32_t v = 0;
    for (char c : s) {
        int d = HexDigit(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    *out = v;
    return true;
}

bool HasControl(std::string_view s) {
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) return true;
    }
    return false;
}

// Decodes one UTF-8 sequence at s[*i]; false for anything malformed (overlong forms, surrogates,
// values above U+10FFFF, cut sequences).
bool DecodeUtf8(std::string_view s, size_t* i, char32_t* out) {
    unsigned char c = static_cast<unsigned char>(s[*i]);
    int extra;
    char32_t cp;
    if (c < 0x80) {
        *out = c;
        ++*i;
        return true;
    } else if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return false;
    }
    if (s.size() - *i <= static_cast<size_t>(extra)) return false;
    for (int k = 1; k <= extra; ++k) {
        unsigned char t = static_cast<unsigned char>(s[*i + k]);
        if ((t & 0xC0) != 0x80) return false;
        cp = cp << 6 | (t & 0x3F);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return false;
    }
    *i += static_cast<size_t>(extra) + 1;
    *out = cp;
    return true;
}

void AppendUtf8(char32_t cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | cp >> 12));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | cp >> 18));
        out->push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

void AppendUnitLe(char16_t u, std::vector<uint8_t>* out) {
    out->push_back(static_cast<uint8_t>(u));
    out->push_back(static_cast<uint8_t>(u >> 8));
}

// The UTF-16LE units of REG_SZ data that the quoted form can hold: well-formed, one terminator at
// the very end, no control character but tab. Anything else is written hex(1):.
bool QuotableString(std::span<const uint8_t> data, std::u16string* units) {
    if (data.size() < 2 || data.size() % 2 != 0) return false;
    size_t n = data.size() / 2 - 1;
    if (data[2 * n] != 0 || data[2 * n + 1] != 0) return false;
    units->clear();
    for (size_t i = 0; i < n; ++i) {
        char16_t u = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
        if (u == 0 || (u < 0x20 && u != '\t') || u == 0x7F) return false;
        units->push_back(u);
    }
    std::string check;
    return Utf16ToUtf8(*units, &check);
}

void AppendQuoted(std::string_view text, std::string* out) {
    out->push_back('"');
    for (char c : text) {
        if (c == '\\' || c == '"') out->push_back('\\');
        out->push_back(c);
    }
    out->push_back('"');
}

// Reads a quoted string starting at s[*i] == '"', undoing \\ and \"; *i ends after the closing
// quote.
bool ParseQuoted(std::string_view s, size_t* i, std::string* out, std::string* why) {
    ++*i;
    out->clear();
    while (*i < s.size()) {
        char c = s[*i];
        if (c == '"') {
            ++*i;
            return true;
        }
        if (c == '\\') {
            if (*i + 1 >= s.size() || (s[*i + 1] != '\\' && s[*i + 1] != '"')) {
                *why = "only \\\\ and \\\" may follow a backslash in a quoted text";
                return false;
            }
            out->push_back(s[*i + 1]);
            *i += 2;
            continue;
        }
        out->push_back(c);
        ++*i;
    }
    *why = "a quoted text is not closed";
    return false;
}

// What may follow a key or a value on its line: spaces and a ; comment.
bool OnlyCommentLeft(std::string_view rest) {
    rest = TrimLeft(rest);
    return rest.empty() || rest[0] == ';';
}

bool ParseHexList(std::string_view s, std::vector<uint8_t>* out, std::string* why) {
    out->clear();
    s = Trim(s);
    if (s.empty()) return true;
    size_t start = 0;
    while (true) {
        size_t comma = s.find(',', start);
        std::string_view token = Trim(s.substr(start, comma == std::string_view::npos
                                                          ? std::string_view::npos
                                                          : comma - start));
        bool last = comma == std::string_view::npos;
        uint32_t byte;
        if (token.empty() && last && !out->empty()) return true;  // a trailing comma
        if (!ParseHexNumber(token, 2, &byte)) {
            *why = "a hex list holds bytes of one or two hex digits separated by commas";
            return false;
        }
        out->push_back(static_cast<uint8_t>(byte));
        if (last) return true;
        start = comma + 1;
    }
}

// The data after '=': "text", dword:n, hex:list or hex(type):list (the list with its
// continuation lines already joined).
bool ParseValueData(std::string_view s, HiveValue* v, std::string* why) {
    if (!s.empty() && s[0] == '"') {
        size_t i = 0;
        std::string text;
        if (!ParseQuoted(s, &i, &text, why)) return false;
        if (!OnlyCommentLeft(s.substr(i))) {
            *why = "unexpected text after the quoted value";
            return false;
        }
        std::u16string units;
        if (!Utf8ToUtf16(text, &units)) {
            *why = "the quoted value is not UTF-8";
            return false;
        }
        v->type = kRegSz;
        v->data.clear();
        for (char16_t u : units) AppendUnitLe(u, &v->data);
        AppendUnitLe(0, &v->data);
        return true;
    }
    auto cutComment = [](std::string_view t) {
        size_t semi = t.find(';');
        return Trim(semi == std::string_view::npos ? t : t.substr(0, semi));
    };
    if (StartsWithNoCase(s, "dword:")) {
        uint32_t n;
        if (!ParseHexNumber(cutComment(s.substr(6)), 8, &n)) {
            *why = "dword: takes one to eight hex digits";
            return false;
        }
        v->type = kRegDword;
        v->data = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8),
                   static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 24)};
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        v->type = kRegBinary;
        return ParseHexList(cutComment(s.substr(4)), &v->data, why);
    }
    if (StartsWithNoCase(s, "hex(")) {
        size_t close = s.find("):");
        uint32_t type;
        if (close == std::string_view::npos || !ParseHexNumber(s.substr(4, close - 4), 8, &type)) {
            *why = "hex( takes a type of one to eight hex digits and \"):\"";
            return false;
        }
        v->type = type;
        return ParseHexList(cutComment(s.substr(close + 2)), &v->data, why);
    }
    if (!s.empty() && s[0] == '-') {
        *why = "value deletions (=-) do not belong in a saved hive";
    } else {
        *why = "a value is \"text\", dword:, hex: or hex(type):";
    }
    return false;
}

bool IsBlankOrComment(std::string_view content) {
    std::string_view t = TrimLeft(content);
    return t.empty() || t[0] == ';';
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t\r\n") == text.npos; }

// A key path of non-empty components; the brackets are already gone.
bool ValidKeyPath(std::string_view path) {
    if (path.empty() || HasControl(path)) return false;
    size_t start = 0;
    while (true) {
        size_t sep = path.find('\\', start);
        if (sep == start || start == path.size()) return false;
        if (sep == std::string_view::npos) return true;
        start = sep + 1;
    }
}

bool KeyIsOrContains(std::string_view sectionPath, std::string_view path) {
    if (RegistryNamesEqual(sectionPath, path)) return true;
    return sectionPath.size() > path.size() && sectionPath[path.size()] == '\\' &&
           RegistryNamesEqual(sectionPath.substr(0, path.size()), path);
}

bool DecodeUtf16Le(std::string_view bytes, std::string* out) {
    if (bytes.size() % 2 != 0) return false;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    out->clear();
    return Utf16ToUtf8(units, out);
}

}  // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string* out) {
    std::u16string result;
    size_t i = 0;
    while (i < in.size()) {
        char32_t cp;
        if (!DecodeUtf8(in, &i, &cp)) return false;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            result.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            result.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            result.push_back(static_cast<char16_t>(cp));
        }
    }
    out->append(result);
    return true;
}

bool Utf16ToUtf8(std::u16string_view in, std::string* out) {
    std::string result;
    for (size_t i = 0; i < in.size(); ++i) {
        char32_t u = in[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= in.size() || in[i + 1] < 0xDC00 || in[i + 1] > 0xDFFF) return false;
            u = 0x10000 + ((u - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
        AppendUtf8(u, &result);
    }
    out->append(result);
    return true;
}

std::string FormatHiveValue(const HiveValue& value, std::string_view newline) {
    std::string line;
    if (value.name.empty()) {
        line = "@";
    } else {
        AppendQuoted(value.name, &line);
    }
    line.push_back('=');
    std::u16string units;
    if (value.type == kRegSz && QuotableString(value.data, &units)) {
        std::string text;
        Utf16ToUtf8(units, &text);
        AppendQuoted(text, &line);
        return line;
    }
    if (value.type == kRegDword && value.data.size() == 4) {
        char buf[16];
        uint32_t n = static_cast<uint32_t>(value.data[0]) | value.data[1] << 8 |
                     value.data[2] << 16 | static_cast<uint32_t>(value.data[3]) << 24;
        std::snprintf(buf, sizeof buf, "dword:%08x", n);
        return line + buf;
    }
    if (value.type == kRegBinary) {
        line += "hex:";
    } else {
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", value.type);
        line += buf;
    }
    // Wrapped as regedit wraps: lines of at most 80 characters, continued with a backslash.
    size_t column = line.size();
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < value.data.size(); ++i) {
        line.push_back(kDigits[value.data[i] >> 4]);
        line.push_back(kDigits[value.data[i] & 15]);
        column += 2;
        if (i + 1 < value.data.size()) {
            line.push_back(',');
            ++column;
            if (column > 76) {
                line.push_back('\\');
                line += newline;
                line += "  ";
                column = 2;
            }
        }
    }
    return line;
}

bool ParseHive(std::string_view text, HiveDocument* out, HiveParseError* error) {
    auto fail = [&](int line, std::string message) {
        if (error) *error = HiveParseError{line, std::move(message)};
        return false;
    };
    std::string converted;
    std::string_view bom;
    if (text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
        static_cast<unsigned char>(text[1]) == 0xFE) {
        if (!DecodeUtf16Le(text.substr(2), &converted)) {
            return fail(1, "the file starts as UTF-16 but is not well-formed UTF-16");
        }
        text = converted;
    } else if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        bom = text.substr(0, 3);
    }

    HiveDocument doc;
    bool sawHeader = false;
    bool newlineKnown = false;
    std::string currentKey;
    bool inKey = false;
    size_t pos = 0;
    int lineNo = 0;
    // Next physical line: `raw` with its line end, `content` without it (nor a CR before it).
    auto nextLine = [&](std::string_view* raw, std::string_view* content) {
        size_t end = text.find('\n', pos);
        size_t stop = end == std::string_view::npos ? text.size() : end + 1;
        *raw = text.substr(pos, stop - pos);
        *content = *raw;
        if (!content->empty() && content->back() == '\n') content->remove_suffix(1);
        if (!content->empty() && content->back() == '\r') content->remove_suffix(1);
        if (!newlineKnown && end != std::string_view::npos) {
            doc.newline_ = (end > 0 && text[end - 1] == '\r') ? "\r\n" : "\n";
            newlineKnown = true;
        }
        pos = stop;
        ++lineNo;
    };

    while (pos < text.size()) {
        std::string_view raw, content;
        size_t entryStart = pos;
        nextLine(&raw, &content);
        if (lineNo == 1 && !bom.empty()) content.remove_prefix(bom.size());
        HiveEntry entry;
        std::string_view t = Trim(content);
        if (!sawHeader) {
            if (IsBlank(content)) {
                entry.kind = HiveEntry::Kind::Other;
            } else if (t == kHiveHeader || t == kOldHeader) {
                entry.kind = HiveEntry::Kind::Header;
                sawHeader = true;
            } else {
                return fail(lineNo, "the first line must be \"Windows Registry Editor Version "
                                    "5.00\"");
            }
            entry.text = std::string(text.substr(entryStart, pos - entryStart));
            doc.entries_.push_back(std::move(entry));
            continue;
        }
        if (IsBlankOrComment(content)) {
            entry.kind = HiveEntry::Kind::Other;
        } else if (t[0] == '[') {
            size_t close = t.find(']');
            while (close != std::string_view::npos && !OnlyCommentLeft(t.substr(close + 1))) {
                close = t.find(']', close + 1);
            }
            if (close == std::string_view::npos) return fail(lineNo, "a key line ends with ]");
            std::string_view path = Trim(t.substr(1, close - 1));
            if (!path.empty() && path[0] == '-') {
                return fail(lineNo, "key deletions ([-...]) do not belong in a saved hive");
            }
            if (!ValidKeyPath(path)) return fail(lineNo, "a key path has empty parts");
            entry.kind = HiveEntry::Kind::Key;
            entry.keyPath = std::string(path);
            currentKey = entry.keyPath;
            inKey = true;
        } else if (t[0] == '"' || t[0] == '@') {
            if (!inKey) return fail(lineNo, "a value before the first [key]");
            int firstLine = lineNo;
            std::string why;
            std::string_view head = t;
            size_t i = 0;
            if (head[0] == '@') {
                i = 1;
            } else if (!ParseQuoted(head, &i, &entry.value.name, &why)) {
                return fail(firstLine, why);
            }
            while (i < head.size() && IsSpace(head[i])) ++i;
            if (i >= head.size() || head[i] != '=') return fail(firstLine, "a value name needs =");
            ++i;
            while (i < head.size() && IsSpace(head[i])) ++i;
            // A hex list may go on over further lines, each but the last ending with a backslash.
            std::string data(head.substr(i));
            if (StartsWithNoCase(data, "hex")) {
                while (!TrimRight(data).empty() && TrimRight(data).back() == '\\') {
                    data.resize(TrimRight(data).size() - 1);
                    if (pos >= text.size()) {
                        return fail(lineNo, "the file ends inside a continued value");
                    }
                    std::string_view nextRaw, nextContent;
                    nextLine(&nextRaw, &nextContent);
                    data += TrimLeft(nextContent);
                }
            }
            if (!ParseValueData(data, &entry.value, &why)) return fail(firstLine, why);
            entry.kind = HiveEntry::Kind::Value;
            entry.keyPath = currentKey;
        } else {
            return fail(lineNo, "expected a [key], a \"name\"=value, or a ; comment");
        }
        entry.text = std::string(text.substr(entryStart, pos - entryStart));
        doc.entries_.push_back(std::move(entry));
    }
    if (!sawHeader) doc.entries_.clear();  // only blank lines: an empty hive
    *out = std::move(doc);
    return true;
}

bool HiveDocument::HasKey(std::string_view path) const {
    for (const HiveEntry& e : entries_) {
        if (e.kind == HiveEntry::Kind::Key && KeyIsOrContains(e.keyPath, path)) return true;
    }
    return false;
}

const HiveValue* HiveDocument::FindValue(std::string_view path, std::string_view name) const {
    for (size_t i = entries_.size(); i-- > 0;) {
        const HiveEntry& e = entries_[i];
        if (e.kind == HiveEntry::Kind::Value && RegistryNamesEqual(e.value.name, name) &&
            RegistryNamesEqual(e.keyPath, path)) {
            return &e.value;
        }
    }
    return nullptr;
}

void HiveDocument::EnsureKey(std::string_view path) {
    for (const HiveEntry& e : entries_) {
        if (e.kind == HiveEntry::Kind::Key && RegistryNamesEqual(e.keyPath, path)) return;
    }
    if (!entries_.empty()) {
        const HiveEntry& last = entries_.back();
        if (!(last.kind == HiveEntry::Kind::Other && IsBlank(last.text))) {
            entries_.push_back(HiveEntry{HiveEntry::Kind::Other, newline_, {}, {}});
        }
    }
    HiveEntry key;
    key.kind = HiveEntry::Kind::Key;
    key.keyPath = std::string(path);
    entries_.push_back(std::move(key));
}

bool HiveDocument::SetValue(std::string_view path, std::string_view name, uint32_t type,
                            std::span<const uint8_t> data) {
    if (HasControl(name) || !ValidKeyPath(path)) return false;
    for (size_t i = entries_.size(); i-- > 0;) {
        HiveEntry& e = entries_[i];
        if (e.kind == HiveEntry::Kind::Value && RegistryNamesEqual(e.value.name, name) &&
            RegistryNamesEqual(e.keyPath, path)) {
            if (e.value.type == type &&
                std::equal(e.value.data.begin(), e.value.data.end(), data.begin(), data.end())) {
                return true;
            }
            e.value.type = type;
            e.value.data.assign(data.begin(), data.end());
            e.text.clear();
            return true;
        }
    }
    EnsureKey(path);
    // After the last value of the key's last section, or right after its [key] line.
    size_t at = 0;
    std::string sectionPath(path);  // as the file spells it
    for (size_t i = 0; i < entries_.size(); ++i) {
        const HiveEntry& e = entries_[i];
        if (e.kind == HiveEntry::Kind::Key) {
            if (RegistryNamesEqual(e.keyPath, path)) {
                at = i + 1;
                sectionPath = e.keyPath;
            }
        } else if (e.kind == HiveEntry::Kind::Value && RegistryNamesEqual(e.keyPath, path) &&
                   at != 0) {
            at = i + 1;
        }
    }
    HiveEntry entry;
    entry.kind = HiveEntry::Kind::Value;
    entry.keyPath = std::move(sectionPath);
    entry.value = HiveValue{std::string(name), type, {data.begin(), data.end()}};
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
    return true;
}

std::string HiveDocument::Serialise() const {
    std::string out;
    bool hasHeader = false;
    for (const HiveEntry& e : entries_) hasHeader |= e.kind == HiveEntry::Kind::Header;
    if (!hasHeader) {
        out += kHiveHeader;
        out += newline_;
        out += newline_;
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const HiveEntry& e = entries_[i];
        if (!e.text.empty()) {
            out += e.text;
            if (e.text.back() != '\n' && i + 1 < entries_.size()) out += newline_;
            continue;
        }
        if (e.kind == HiveEntry::Kind::Key) {
            out += "[" + e.keyPath + "]";
        } else if (e.kind == HiveEntry::Kind::Value) {
            out += FormatHiveValue(e.value, newline_);
        }
        out += newline_;
    }
    return out;
}

std::vector<HiveKeyedValue> HiveDocument::Values() const {
    std::vector<HiveKeyedValue> values;
    for (const HiveEntry& e : entries_) {
        if (e.kind != HiveEntry::Kind::Value) continue;
        bool found = false;
        for (HiveKeyedValue& v : values) {
            if (RegistryNamesEqual(v.keyPath, e.keyPath) &&
                RegistryNamesEqual(v.value.name, e.value.name)) {
                v.value.type = e.value.type;
                v.value.data = e.value.data;
                found = true;
                break;
            }
        }
        if (!found) values.push_back({e.keyPath, e.value});
    }
    return values;
}

// --- Files -------------------------------------------------------------------------------------

FileReadResult ReadWholeFile(const std::string& path, std::string* out, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return FileReadResult::Missing;
        *error = std::strerror(errno);
        return FileReadResult::Error;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return FileReadResult::Error;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
        ::close(fd);
        return FileReadResult::Error;
    }
    if (static_cast<uint64_t>(st.st_size) > kHiveFileLimit) {
        ::close(fd);
        return FileReadResult::TooLarge;
    }
    out->clear();
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            ::close(fd);
            return FileReadResult::Error;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > kHiveFileLimit) {
            ::close(fd);
            return FileReadResult::TooLarge;
        }
    }
    ::close(fd);
    return FileReadResult::Ok;
}

namespace {

bool MakeFolders(const std::string& folder, std::string* error) {
    if (folder.empty()) return true;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *error = folder + " is not a folder";
        return false;
    }
    size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), error)) {
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot create " + folder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool WriteFileAtomically(const std::string& pathIn, std::string_view bytes, std::string* error) {
    // Through a symbolic link the file it names is replaced, not the link.
    std::string path = pathIn;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    std::string folder = FolderOf(path);
    if (!MakeFolders(folder, error)) return false;
    std::string base = path.substr(path.find_last_of('/') + 1);
    std::string temp = folder + "/." + base + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot create a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    auto failWith = [&](const char* what) {
        *error = std::string(what) + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    struct stat old;
    if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failWith("write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return failWith("fsync");
    if (::close(fd) != 0) {
        *error = std::string("close: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        *error = std::string("rename: ") + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool MoveFileAside(const std::string& path, std::string* newPath, std::string* error) {
    std::time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string base = path + ".broken-" + stamp;
    std::string target = base;
    struct stat st;
    for (int n = 1; ::lstat(target.c_str(), &st) == 0; ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    *newPath = target;
    return true;
}

std::string DefaultRegistryPath() {
    if (const char* explicitPath = std::getenv("DAYLEAF_REGISTRY"); explicitPath && *explicitPath) {
        return explicitPath;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/') return std::string(config) + "/dayleaf/registry.reg";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        struct passwd* pw = ::getpwuid(::getuid());
        home = pw ? pw->pw_dir : "/";
    }
    return std::string(home) + "/.config/dayleaf/registry.reg";
}

// --- The file-backed registry ------------------------------------------------------------------

class HiveFileKey final : public RegistryKey {
public:
    HiveFileKey(HiveFileRegistry* owner, std::string fullPath, bool writable)
        : owner_(owner), path_(std::move(fullPath)), writable_(writable) {}

    bool QueryValue(std::string_view name, uint32_t* type, uint32_t* size) const override {
        return QueryStoredValue(owner_->document_.FindValue(path_, name), type, size);
    }

    bool ReadValue(std::string_view name, std::span<uint8_t> buffer,
                   uint32_t* size) const override {
        return ReadStoredValue(owner_->document_.FindValue(path_, name), buffer, size);
    }

    bool SetValue(std::string_view name, uint32_t type,
                  std::span<const uint8_t> data) override {
        if (!writable_) return false;
        // The value as it already stands is nothing to save: a start-up or a run that changed
        // nothing leaves the file alone.
        const HiveValue* old = owner_->document_.FindValue(path_, name);
        if (old && old->type == type &&
            std::equal(old->data.begin(), old->data.end(), data.begin(), data.end())) {
            return true;
        }
        if (!owner_->document_.SetValue(path_, name, type, data)) return false;
        owner_->pending_.push_back(
            {path_, false, HiveValue{std::string(name), type, {data.begin(), data.end()}}});
        return true;
    }

private:
    HiveFileRegistry* owner_;
    std::string path_;
    bool writable_;
};

namespace {
std::string UserPath(std::string_view path) {
    return std::string(kHiveUserRoot) + "\\" + std::string(path);
}
}  // namespace

HiveFileRegistry::HiveFileRegistry(std::string path, HiveFileMode mode, std::FILE* messages)
    : path_(std::move(path)), mode_(mode), messages_(messages) {
    std::string text, error;
    switch (ReadWholeFile(path_, &text, &error)) {
        case FileReadResult::Missing: state_ = HiveFileState::Missing; return;
        case FileReadResult::Error:
            state_ = HiveFileState::Unreadable;
            saveBlocked_ = true;
            Tell("cannot read %s (%s); the settings start from their defaults and will not be "
                 "saved",
                 path_.c_str(), error.c_str());
            return;
        case FileReadResult::TooLarge: {
            HiveParseError tooLarge{0, "larger than a registry file can be"};
            MoveAside(tooLarge);
            return;
        }
        case FileReadResult::Ok: break;
    }
    HiveParseError parseError;
    if (ParseHive(text, &document_, &parseError)) {
        state_ = HiveFileState::Loaded;
    } else {
        MoveAside(parseError);
    }
}

void HiveFileRegistry::Tell(const char* format, ...) {
    if (!messages_) return;
    std::fprintf(messages_, "%s: ", program_invocation_short_name);
    va_list args;
    va_start(args, format);
    std::vfprintf(messages_, format, args);
    va_end(args);
    std::fputc('\n', messages_);
    std::fflush(messages_);
}

bool HiveFileRegistry::MoveAside(const HiveParseError& error) {
    std::string where = error.line > 0 ? "line " + std::to_string(error.line) + ": " : "";
    if (mode_ == HiveFileMode::ReadOnly) {
        state_ = HiveFileState::Unparsable;
        Tell("%s is not a registry file (%s%s); using the defaults", path_.c_str(),
             where.c_str(), error.message.c_str());
        return false;
    }
    std::string moveError;
    if (!MoveFileAside(path_, &movedTo_, &moveError)) {
        state_ = HiveFileState::Unparsable;
        saveBlocked_ = true;
        Tell("%s is not a registry file (%s%s) and cannot be moved aside (%s); using the "
             "defaults, and the settings will not be saved",
             path_.c_str(), where.c_str(), error.message.c_str(), moveError.c_str());
        return false;
    }
    state_ = HiveFileState::MovedAside;
    Tell("%s is not a registry file (%s%s); moved it to %s and starting from the defaults",
         path_.c_str(), where.c_str(), error.message.c_str(), movedTo_.c_str());
    return true;
}

std::unique_ptr<RegistryKey> HiveFileRegistry::OpenKey(std::string_view path) {
    std::string full = UserPath(path);
    if (!ValidKeyPath(full) || !document_.HasKey(full)) return nullptr;
    return std::make_unique<HiveFileKey>(this, std::move(full), false);
}

std::unique_ptr<RegistryKey> HiveFileRegistry::CreateKey(std::string_view path) {
    std::string full = UserPath(path);
    if (!ValidKeyPath(full)) return nullptr;
    if (!document_.HasKey(full)) {
        document_.EnsureKey(full);
        pending_.push_back({full, true, {}});
    }
    return std::make_unique<HiveFileKey>(this, std::move(full), true);
}

bool HiveFileRegistry::Flush() {
    if (pending_.empty() || mode_ == HiveFileMode::ReadOnly) {
        lastFailure_.clear();
        return true;
    }
    if (saveBlocked_) {
        Tell("the settings were not saved: %s could not be read", path_.c_str());
        lastFailure_ = "the file could not be read";
        return false;
    }
    // Apply this run's writes to the file as it is now, so that what others changed stays.
    HiveDocument base = document_;
    std::string text, error;
    switch (ReadWholeFile(path_, &text, &error)) {
        case FileReadResult::Missing: break;
        case FileReadResult::Error:
            Tell("the settings were not saved: cannot read %s (%s)", path_.c_str(),
                 error.c_str());
            lastFailure_ = "cannot read it: " + error;
            return false;
        case FileReadResult::TooLarge: {
            HiveParseError tooLarge{0, "larger than a registry file can be"};
            if (!MoveAside(tooLarge)) {
                lastFailure_ = "it is no registry file and cannot be moved aside";
                return false;
            }
            break;
        }
        case FileReadResult::Ok: {
            HiveDocument current;
            HiveParseError parseError;
            if (ParseHive(text, &current, &parseError)) {
                for (const PendingWrite& w : pending_) {
                    if (w.keyOnly) {
                        current.EnsureKey(w.keyPath);
                    } else {
                        current.SetValue(w.keyPath, w.value.name, w.value.type, w.value.data);
                    }
                }
                base = std::move(current);
            } else if (!MoveAside(parseError)) {
                lastFailure_ = "it is no registry file and cannot be moved aside";
                return false;
            }
            break;
        }
    }
    if (!WriteFileAtomically(path_, base.Serialise(), &error)) {
        Tell("the settings were not saved to %s: %s", path_.c_str(), error.c_str());
        lastFailure_ = error;
        return false;
    }
    document_ = std::move(base);
    pending_.clear();
    lastFailure_.clear();
    return true;
}

HiveFileRegistry& OpenUserRegistry(HiveFileMode mode) {
    static std::unique_ptr<HiveFileRegistry> user;
    auto next = std::make_unique<HiveFileRegistry>(DefaultRegistryPath(), mode);
    InstallRegistry(next.get());
    user = std::move(next);
    return *user;
}
