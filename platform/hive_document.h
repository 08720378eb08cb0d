// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The Windows .reg text form ("Windows Registry Editor Version 5.00") as a document: parsed from
// a string, edited, and written back keeping every line it does not change. No file access here.
//
// A line that does not parse is kept as it stands and read as nothing; so are the values under a
// [key] line that does not parse, and a line with a control byte (other than tab) inside its
// quotes. Only a text that is not a hive at all (no header line, a zero byte, broken UTF-16)
// fails to parse as a whole.
//
// Encoding: the file is UTF-8 (a UTF-16LE file with its byte order mark is read too, and written
// back as UTF-8). A REG_SZ value is written "..." with \\ and \" escapes and every other character
// as UTF-8, when its data is a well-formed string with one terminator and no control character
// but tab; any other REG_SZ data is written hex(1):, the UTF-16LE bytes.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"

inline constexpr std::string_view kHiveHeader = "Windows Registry Editor Version 5.00";

struct HiveValue {
    std::string name;  // UTF-8, unescaped; empty: the key's default value, written @
    uint32_t type = kRegNone;
    std::vector<uint8_t> data;
    friend bool operator==(const HiveValue&, const HiveValue&) = default;
};

struct HiveParseError {
    int line = 0;  // 1-based line of the file
    std::string message;
};

// One entry of the file: one line, or a value with its continuation lines.
struct HiveEntry {
    // Other: blank line or comment. Unparsed: a line (or a value with its continuation lines)
    // that does not parse, or a value under no readable [key]; never read, always kept as written.
    enum class Kind : uint8_t { Header, Other, Key, Value, Unparsed };
    Kind kind = Kind::Other;
    std::string text;     // as written, line ends included; empty: written in canonical form
    std::string keyPath;  // Key and Value: the key's full path, root included
    HiveValue value;      // Value only
    // Value: what followed the data on its last line (a ; comment with the spaces before it),
    // kept when the value is written anew.
    std::string comment;
};

// A value as the registry sees it: the last definition in the file wins.
struct HiveKeyedValue {
    std::string keyPath;
    HiveValue value;
    friend bool operator==(const HiveKeyedValue&, const HiveKeyedValue&) = default;
};

class HiveDocument {
public:
    // Full paths, root included ("HKEY_CURRENT_USER\Quillmark"). A key exists when a section
    // names it or one of its subkeys.
    bool HasKey(std::string_view path) const;
    const HiveValue* FindValue(std::string_view path, std::string_view name) const;

    // Adds a section for the key when none exists.
    void EnsureKey(std::string_view path);
    // Replaces the value's last definition in place, or adds it at the end of the key's last
    // section (adding the section when needed). Unchanged data keeps its line as written.
    // False for a name or path that a line cannot hold (line breaks, other control characters).
    bool SetValue(std::string_view path, std::string_view name, uint32_t type,
                  std::span<const uint8_t> data);

    // Removes every definition of the value (its continuation lines with it).
    void DeleteValue(std::string_view path, std::string_view name);

    std::string Serialise() const;
    // Every value once, in the order of first definition, with its last definition's data.
    std::vector<HiveKeyedValue> Values() const;
    const std::vector<HiveEntry>& entries() const { return entries_; }

private:
    friend bool ParseHive(std::string_view, HiveDocument*, HiveParseError*,
                          std::vector<HiveParseError>*);
    // Rebuilds the index after entries moved; each edit that moves them calls it.
    void Reindex();
    std::vector<HiveEntry> entries_;
    std::string newline_ = "\n";  // the file's own line end
    // Each value's last definition in entries_, by its key path and name as they match. A
    // settings file may hold tens of thousands of values, and every lookup and Values() would
    // otherwise walk them all.
    std::unordered_map<std::string, size_t> lastDefinition_;
};

// Parses the whole text. A blank text is an empty hive. Each Unparsed entry that is not a value
// under an unreadable [key] is listed in *skipped (when given), with the line it starts on and
// why. Fails only for a text that is not a hive at all: *out is then left as it was and *error
// (when given) says where and why.
bool ParseHive(std::string_view text, HiveDocument* out, HiveParseError* error,
               std::vector<HiveParseError>* skipped = nullptr);

// The value's line in canonical form (hex lists wrapped with "\" and `newline`), without a final
// line end.
std::string FormatHiveValue(const HiveValue& value, std::string_view newline = "\n");

// A key path that a [key] line can hold: non-empty components separated by '\', no control
// character. SetValue refuses any other, and the registry opens no other.
bool ValidHiveKeyPath(std::string_view path);
