// The registry kept as one file per user in the Windows .reg text form ("Windows Registry Editor
// Version 5.00"): parsed from a string, written back keeping every line it does not change, and
// saved atomically. The file store is a thin wrapper around the document.
//
// A line that does not parse is kept as it stands and read as nothing; so are the values under a
// [key] line that does not parse. Only a text that is not a hive at all (no header line, binary
// bytes, broken UTF-16) fails to parse as a whole.
//
// Encoding: the file is UTF-8 (a UTF-16LE file with its byte order mark is read too, and written
// back as UTF-8). A REG_SZ value is written "..." with \\ and \" escapes and every other character
// as UTF-8, when its data is a well-formed string with one terminator and no control character
// but tab; any other REG_SZ data is written hex(1):, the UTF-16LE bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"
#include "platform/registry.h"
#include "platform/text_codec.h"

inline constexpr std::string_view kHiveHeader = "Windows Registry Editor Version 5.00";
inline constexpr std::string_view kHiveUserRoot = "HKEY_CURRENT_USER";
inline constexpr size_t kHiveFileLimit = 16u << 20;  // bytes; a larger file is not a hive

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

    std::string Serialise() const;
    // Every value once, in the order of first definition, with its last definition's data.
    std::vector<HiveKeyedValue> Values() const;
    const std::vector<HiveEntry>& entries() const { return entries_; }

private:
    friend bool ParseHive(std::string_view, HiveDocument*, HiveParseError*,
                          std::vector<HiveParseError>*);
    std::vector<HiveEntry> entries_;
    std::string newline_ = "\n";  // the file's own line end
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

// DAYLEAF_REGISTRY when set, else $XDG_CONFIG_HOME/dayleaf/registry.reg, else
// ~/.config/dayleaf/registry.reg.
std::string DefaultRegistryPath();

enum class HiveFileMode : uint8_t {
    ReadWrite,  // a file that is not a hive is moved aside; Flush writes the file
    ReadOnly,   // nothing on disk is ever changed; writes stay in memory and Flush gives true
};

enum class HiveFileState : uint8_t {
    Missing,     // no file: an empty hive
    Loaded,      // parsed; lines that do not parse were told and are kept as they stand
    MovedAside,  // not a hive; moved aside (read-write)
    Unparsable,  // not a hive; left where it is (read-only, or the move failed)
    Unreadable,  // could not be read, or not a regular file: never written
};

// The registry of the current user (the keys of the Registry interface are under
// HKEY_CURRENT_USER) in one hive file. Problems with the file are told on `messages` in one line
// each, a line that does not parse once, when the file is opened. Flush reads the file again and
// applies this run's writes to what it finds, so values, keys and comments that others changed
// meanwhile are kept too. Writing a value as it already stands is no change, and Flush writes no
// file without changes.
class HiveFileRegistry final : public Registry {
public:
    HiveFileRegistry(std::string path, HiveFileMode mode, std::FILE* messages = stderr);

    std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override;
    std::unique_ptr<RegistryKey> CreateKey(std::string_view path) override;
    bool Flush() override;

    const std::string& path() const { return path_; }
    HiveFileState state() const { return state_; }
    const std::string& movedTo() const { return movedTo_; }  // after MovedAside
    const HiveDocument& document() const { return document_; }
    // Why the last Flush failed, without the path ("write: No space left on device"); empty
    // after one that succeeded.
    const std::string& lastFailure() const { return lastFailure_; }

private:
    friend class HiveFileKey;
    struct PendingWrite {
        std::string keyPath;  // full path
        bool keyOnly;         // a created key without a value
        HiveValue value;
    };
    void Tell(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool MoveAside(const HiveParseError& error);  // at the start, telling so
    bool FailFlush(std::string reason);

    std::string path_;
    HiveFileMode mode_;
    std::FILE* messages_;
    HiveDocument document_;
    std::vector<PendingWrite> pending_;
    HiveFileState state_ = HiveFileState::Missing;
    std::string movedTo_;
    std::string lastFailure_;
    std::string saveBlocked_;  // why nothing may be written: a file that could be neither read
                               // nor moved aside, or no regular file; empty: saving is allowed
};

// Opens the hive at DefaultRegistryPath() and installs it as the registry for the rest of the run
// (a further call replaces it). The programs call this before the first read.
HiveFileRegistry& OpenUserRegistry(HiveFileMode mode = HiveFileMode::ReadWrite);
