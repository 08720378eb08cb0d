// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The .reg text form: parsing, canonical writing, and edits that keep every other line as it
// was written.
#include "platform/hive_document.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_set>

#include "platform/text_codec.h"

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
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
            // Never written so: a stray byte, and what it stands in is not ours to guess.
            char what[64];
            std::snprintf(what, sizeof what, "a control byte (0x%02X) inside a quoted text",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            *why = what;
            return false;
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
        std::string_view token = Trim(s.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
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

// Where a ; comment begins in the data after '=', with the spaces before it; npos when none.
size_t CommentStart(std::string_view s, size_t from) {
    size_t semi = s.find(';', from);
    if (semi == std::string_view::npos) return semi;
    while (semi > from && IsSpace(s[semi - 1])) --semi;
    return semi;
}

// The data after '=': "text", dword:n, hex:list or hex(type):list (the list with its
// continuation lines already joined). *commentAt: where a trailing comment starts in s, or npos.
bool ParseValueData(std::string_view s, HiveValue* v, std::string* why, size_t* commentAt) {
    *commentAt = std::string_view::npos;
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
        if (!TrimLeft(s.substr(i)).empty()) *commentAt = i;
        return true;
    }
    // No form below holds a ';' before its data, so the first one starts the comment.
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
        *commentAt = CommentStart(s, 6);
        return true;
    }
    if (StartsWithNoCase(s, "hex:")) {
        v->type = kRegBinary;
        if (!ParseHexList(cutComment(s.substr(4)), &v->data, why)) return false;
        *commentAt = CommentStart(s, 4);
        return true;
    }
    if (StartsWithNoCase(s, "hex(")) {
        size_t close = s.find("):");
        uint32_t type;
        if (close == std::string_view::npos || !ParseHexNumber(s.substr(4, close - 4), 8, &type)) {
            *why = "hex( takes a type of one to eight hex digits and \"):\"";
            return false;
        }
        v->type = type;
        if (!ParseHexList(cutComment(s.substr(close + 2)), &v->data, why)) return false;
        *commentAt = CommentStart(s, close + 2);
        return true;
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

// Whether the last line of `text` ends with a backslash, which asks a hex list to go on.
bool AsksForContinuation(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    text = TrimRight(text);
    return !text.empty() && text.back() == '\\';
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

// Neither the quoted form nor dword: can hold the data.
bool WrittenAsHex(const HiveValue& value) {
    std::u16string units;
    if (value.type == kRegSz && QuotableString(value.data, &units)) return false;
    return !(value.type == kRegDword && value.data.size() == 4);
}

// The key of a value in the index: the path's length first, so that no path and name run into
// another's, then both folded as RegistryNamesEqual matches them.
std::string ValueKey(std::string_view path, std::string_view name) {
    std::string key = std::to_string(path.size());
    key.reserve(key.size() + 1 + path.size() + name.size());
    key.push_back(':');
    for (std::string_view part : {path, name}) {
        for (char c : part) key.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c);
    }
    return key;
}

}  // namespace

bool ValidHiveKeyPath(std::string_view path) {
    if (path.empty() || HasControl(path)) return false;
    size_t start = 0;
    while (true) {
        size_t sep = path.find('\\', start);
        if (sep == start || start == path.size()) return false;
        if (sep == std::string_view::npos) return true;
        start = sep + 1;
    }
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

namespace {

// "[path]" with an optional comment after it; the path comes back trimmed.
bool ParseKeyLine(std::string_view t, std::string* path, std::string* why) {
    size_t close = t.find(']');
    while (close != std::string_view::npos && !OnlyCommentLeft(t.substr(close + 1))) {
        close = t.find(']', close + 1);
    }
    if (close == std::string_view::npos) {
        *why = "a key line ends with ]";
        return false;
    }
    std::string_view p = Trim(t.substr(1, close - 1));
    if (!p.empty() && p[0] == '-') {
        *why = "key deletions ([-...]) do not belong in a saved hive";
        return false;
    }
    if (!ValidHiveKeyPath(p)) {
        *why = "a key path has empty parts";
        return false;
    }
    *path = std::string(p);
    return true;
}

// Whether a line may go on a hex list whose previous line ended with a backslash. A key or a
// value never does: it is what this program writes after any entry, so an entry that asked for
// more at the end of the file reads the same once something is written after it.
bool ContinuesHexList(std::string_view content) {
    std::string_view t = TrimLeft(content);
    return t.empty() || (t[0] != '[' && t[0] != '"' && t[0] != '@');
}

// The first line holding a zero byte, or 0: such a file is binary (or UTF-16 without its byte
// order mark), not a hive that lost a line. Other control bytes spoil only their own line.
int FirstBinaryLine(std::string_view text) {
    const size_t zero = text.find('\0');
    if (zero == std::string_view::npos) return 0;
    return static_cast<int>(std::count(text.begin(), text.begin() + zero, '\n')) + 1;
}

// The file's bytes as UTF-8 text. A UTF-8 byte order mark stays in the text, counted in
// bomSize, for the first line to drop.
struct DecodedHive {
    std::string_view text;
    size_t bomSize = 0;
    std::optional<HiveParseError> failure;  // not text at all
};

// UTF-16LE (with its byte order mark) is converted into *storage, which the text then views.
DecodedHive DecodeHiveText(std::string_view bytes, std::string* storage) {
    DecodedHive out{bytes, 0, std::nullopt};
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        if (!DecodeUtf16Le(bytes.substr(2), storage)) {
            out.failure =
                HiveParseError{1, "the file starts as UTF-16 but is not well-formed UTF-16"};
            return out;
        }
        out.text = *storage;
    } else if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        out.bomSize = 3;
    }
    if (int line = FirstBinaryLine(out.text))
        out.failure = HiveParseError{line, "binary data, not text"};
    return out;
}

// The text's physical lines, one at a time; the file's own line end once a line has one.
class HiveLineReader {
public:
    explicit HiveLineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }
    size_t Position() const { return pos_; }
    int LineNumber() const { return lineNo_; }             // of the line last read, 1-based
    std::string_view Newline() const { return newline_; }  // empty until a line end is seen
    // What was read from `start` on, line ends included.
    std::string_view Since(size_t start) const { return text_.substr(start, pos_ - start); }

    // The next line without its line end (nor a CR before it).
    std::string_view Next() {
        const size_t end = text_.find('\n', pos_);
        const size_t stop = end == std::string_view::npos ? text_.size() : end + 1;
        std::string_view content = text_.substr(pos_, stop - pos_);
        if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        if (newline_.empty() && end != std::string_view::npos) {
            newline_ = (end > 0 && text_[end - 1] == '\r') ? "\r\n" : "\n";
        }
        pos_ = stop;
        ++lineNo_;
        return content;
    }

    // The line Next would give, left unread.
    std::string_view Peek() const {
        std::string_view rest = text_.substr(pos_);
        std::string_view content = rest.substr(0, rest.find('\n'));
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        return content;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
    int lineNo_ = 0;
    std::string_view newline_;
};

enum class HeaderLine : uint8_t { Blank, Header, NotAHive };

// A line before the header: only blank lines may come first.
HeaderLine ClassifyHeaderLine(std::string_view content) {
    if (IsBlank(content)) return HeaderLine::Blank;
    const std::string_view t = Trim(content);
    return t == kHiveHeader || t == kOldHeader ? HeaderLine::Header : HeaderLine::NotAHive;
}

// Values count only under a [key] line that parses.
enum class Section : uint8_t { None, Readable, Unreadable };
struct SectionState {
    Section section = Section::None;
    std::string key;  // the last readable [key]
};

enum class ValueRead : uint8_t { Read, Unreadable };

// A "name"=data or @=data entry from its trimmed first line `t`, continuation lines included;
// the whole value is read even where it will not count, so that the entry ends where the same
// text always makes it end.
ValueRead ReadValue(HiveLineReader& lines, std::string_view t, HiveEntry* entry, std::string* why) {
    size_t i = 0;
    if (t[0] == '@') {
        i = 1;
    } else if (!ParseQuoted(t, &i, &entry->value.name, why)) {
        return ValueRead::Unreadable;
    }
    while (i < t.size() && IsSpace(t[i])) ++i;
    if (i >= t.size() || t[i] != '=') {
        *why = "a value name needs =";
        return ValueRead::Unreadable;
    }
    ++i;
    while (i < t.size() && IsSpace(t[i])) ++i;
    // A hex list may go on over further lines, each but the last ending with a backslash.
    std::string data(t.substr(i));
    size_t lastLineStart = 0;  // in data
    if (StartsWithNoCase(data, "hex")) {
        while (!TrimRight(data).empty() && TrimRight(data).back() == '\\') {
            data.resize(TrimRight(data).size() - 1);
            if (lines.AtEnd() || !ContinuesHexList(lines.Peek())) {
                *why = "the value ends with \\ but no line goes on with it";
                return ValueRead::Unreadable;
            }
            lastLineStart = data.size();
            data += TrimLeft(lines.Next());
        }
    }
    size_t commentAt = std::string::npos;
    if (!ParseValueData(data, &entry->value, why, &commentAt)) return ValueRead::Unreadable;
    if (commentAt != std::string::npos && commentAt >= lastLineStart) {
        entry->comment = data.substr(commentAt);
    }
    return ValueRead::Read;
}

struct ParsedEntry {
    HiveEntry entry;
    int firstLine = 0;
    std::string why;  // empty for an Unparsed entry that is not told on its own
};

// One entry after the header: a line, or a value with its continuation lines.
ParsedEntry ParseEntry(HiveLineReader& lines, SectionState* section) {
    const size_t start = lines.Position();
    const std::string_view content = lines.Next();
    ParsedEntry out;
    out.firstLine = lines.LineNumber();
    HiveEntry& entry = out.entry;
    std::string& why = out.why;
    const std::string_view t = Trim(content);
    entry.kind = HiveEntry::Kind::Unparsed;
    if (IsBlankOrComment(content)) {
        entry.kind = HiveEntry::Kind::Other;
    } else if (t[0] == '[') {
        if (ParseKeyLine(t, &entry.keyPath, &why)) {
            entry.kind = HiveEntry::Kind::Key;
            section->key = entry.keyPath;
            section->section = Section::Readable;
        } else {
            entry.keyPath.clear();
            why += "; neither are the values under it";
            section->section = Section::Unreadable;
        }
    } else if (t[0] == '"' || t[0] == '@') {
        const ValueRead read = ReadValue(lines, t, &entry, &why);
        if (read == ValueRead::Read && section->section == Section::Readable) {
            entry.kind = HiveEntry::Kind::Value;
            entry.keyPath = section->key;
        } else {
            if (section->section == Section::None) why = "a value before the first [key]";
            if (section->section == Section::Unreadable) why.clear();
            entry.value = HiveValue{};
            entry.comment.clear();
        }
    } else {
        why = "expected a [key], a \"name\"=value, or a ; comment";
    }
    entry.text = std::string(lines.Since(start));
    return out;
}

}  // namespace

bool ParseHive(std::string_view text, HiveDocument* out, HiveParseError* error,
               std::vector<HiveParseError>* skipped) {
    std::string converted;
    const DecodedHive decoded = DecodeHiveText(text, &converted);
    if (decoded.failure) {
        if (error) *error = *decoded.failure;
        return false;
    }

    HiveDocument doc;
    std::vector<HiveParseError> unparsed;
    HiveLineReader lines(decoded.text);
    bool sawHeader = false;
    while (!lines.AtEnd() && !sawHeader) {
        const size_t start = lines.Position();
        std::string_view content = lines.Next();
        if (lines.LineNumber() == 1) content.remove_prefix(decoded.bomSize);
        HiveEntry entry;
        switch (ClassifyHeaderLine(content)) {
            case HeaderLine::Blank: entry.kind = HiveEntry::Kind::Other; break;
            case HeaderLine::Header:
                entry.kind = HiveEntry::Kind::Header;
                sawHeader = true;
                break;
            case HeaderLine::NotAHive:
                if (error) {
                    *error = HiveParseError{
                        lines.LineNumber(),
                        "the first line must be \"Windows Registry Editor Version 5.00\""};
                }
                return false;
        }
        entry.text = std::string(lines.Since(start));
        doc.entries_.push_back(std::move(entry));
    }
    if (!sawHeader) doc.entries_.clear();  // only blank lines: an empty hive
    SectionState section;
    while (!lines.AtEnd()) {
        ParsedEntry parsed = ParseEntry(lines, &section);
        if (parsed.entry.kind == HiveEntry::Kind::Unparsed && !parsed.why.empty()) {
            unparsed.push_back({parsed.firstLine, std::move(parsed.why)});
        }
        doc.entries_.push_back(std::move(parsed.entry));
    }
    if (!lines.Newline().empty()) doc.newline_ = std::string(lines.Newline());
    doc.Reindex();
    *out = std::move(doc);
    if (skipped) *skipped = std::move(unparsed);
    return true;
}

bool HiveDocument::HasKey(std::string_view path) const {
    for (const HiveEntry& e : entries_) {
        if (e.kind == HiveEntry::Kind::Key && KeyIsOrContains(e.keyPath, path)) return true;
    }
    return false;
}

void HiveDocument::Reindex() {
    lastDefinition_.clear();
    for (size_t i = 0; i < entries_.size(); ++i) {
        const HiveEntry& e = entries_[i];
        if (e.kind == HiveEntry::Kind::Value)
            lastDefinition_[ValueKey(e.keyPath, e.value.name)] = i;
    }
}

const HiveValue* HiveDocument::FindValue(std::string_view path, std::string_view name) const {
    const auto it = lastDefinition_.find(ValueKey(path, name));
    return it == lastDefinition_.end() ? nullptr : &entries_[it->second].value;
}

void HiveDocument::EnsureKey(std::string_view path) {
    for (const HiveEntry& e : entries_) {
        if (e.kind == HiveEntry::Kind::Key && RegistryNamesEqual(e.keyPath, path)) return;
    }
    if (!entries_.empty()) {
        const HiveEntry& last = entries_.back();
        // A blank line would become the continuation of a last entry that asks for one.
        if (!(last.kind == HiveEntry::Kind::Other && IsBlank(last.text)) &&
            !(last.kind == HiveEntry::Kind::Unparsed && AsksForContinuation(last.text))) {
            entries_.push_back(HiveEntry{HiveEntry::Kind::Other, newline_, {}, {}, {}});
        }
    }
    HiveEntry key;
    key.kind = HiveEntry::Kind::Key;
    key.keyPath = std::string(path);
    entries_.push_back(std::move(key));
}

bool HiveDocument::SetValue(std::string_view path, std::string_view name, uint32_t type,
                            std::span<const uint8_t> data) {
    if (HasControl(name) || !ValidHiveKeyPath(path)) return false;
    if (const auto it = lastDefinition_.find(ValueKey(path, name)); it != lastDefinition_.end()) {
        HiveEntry& e = entries_[it->second];
        if (e.value.type == type &&
            std::equal(e.value.data.begin(), e.value.data.end(), data.begin(), data.end())) {
            return true;
        }
        e.value.type = type;
        e.value.data.assign(data.begin(), data.end());
        e.text.clear();
        // After a hex list a comment that ends with a backslash would continue the list.
        if (WrittenAsHex(e.value) && AsksForContinuation(e.comment)) e.comment.clear();
        return true;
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
    Reindex();
    return true;
}

void HiveDocument::DeleteValue(std::string_view path, std::string_view name) {
    std::erase_if(entries_, [&](const HiveEntry& e) {
        return e.kind == HiveEntry::Kind::Value && RegistryNamesEqual(e.value.name, name) &&
               RegistryNamesEqual(e.keyPath, path);
    });
    Reindex();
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
            // A line that ended the file with a bare CR needs only the LF after it: the parser
            // takes one CR before the LF as part of the line end, not two.
            if (e.text.back() != '\n' && i + 1 < entries_.size()) {
                out += e.text.back() == '\r' ? "\n" : newline_;
            }
            continue;
        }
        if (e.kind == HiveEntry::Kind::Key) {
            out += "[" + e.keyPath + "]";
        } else if (e.kind == HiveEntry::Kind::Value) {
            out += FormatHiveValue(e.value, newline_);
            out += e.comment;
        }
        out += newline_;
    }
    return out;
}

std::vector<HiveKeyedValue> HiveDocument::Values() const {
    std::vector<HiveKeyedValue> values;
    values.reserve(lastDefinition_.size());
    std::unordered_set<std::string> listed;
    for (const HiveEntry& e : entries_) {
        if (e.kind != HiveEntry::Kind::Value) continue;
        std::string key = ValueKey(e.keyPath, e.value.name);
        const HiveEntry& last = entries_[lastDefinition_.at(key)];
        // Listed once, where it is first defined and as that definition spells it.
        if (!listed.insert(std::move(key)).second) continue;
        values.push_back({e.keyPath, HiveValue{e.value.name, last.value.type, last.value.data}});
    }
    return values;
}
