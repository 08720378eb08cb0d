// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The registry kept as one file per user in the .reg text form (see hive_document.h), saved
// atomically. The file store is a thin wrapper around the document.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hive_document.h"
#include "platform/registry.h"
// Not used here: the settings code took the codec from this header before it had one of its own.
#include "platform/text_codec.h"

inline constexpr std::string_view kHiveUserRoot = "HKEY_CURRENT_USER";
inline constexpr size_t kHiveFileLimit = 16u << 20;  // bytes; a larger file is not a hive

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
// applies this run's writes to what it finds (an edit runs again on the value found), so values,
// keys and comments that others changed meanwhile are kept too. Flushes of the same file by
// several processes take turns (a lock on its folder), so no one's changes fall between another's
// read and write. Writing a value as it already stands is no change, and Flush writes no
// file without changes.
class HiveFileRegistry final : public Registry {
public:
    HiveFileRegistry(std::string path, HiveFileMode mode, std::FILE* messages = stderr);

    std::unique_ptr<RegistryKey> OpenKey(std::string_view path) override;
    std::unique_ptr<RegistryKey> CreateKey(std::string_view path) override;
    bool Flush() override;

    const std::string& path() const { return path_; }
    HiveFileMode mode() const { return mode_; }
    HiveFileState state() const { return state_; }
    const std::string& movedTo() const { return movedTo_; }  // after MovedAside
    const HiveDocument& document() const { return document_; }
    // Why the last Flush failed, without the path ("write: No space left on device"); empty
    // after one that succeeded.
    const std::string& lastFailure() const { return lastFailure_; }
    // Why no Flush can ever write (a folder, a pipe, a file neither readable nor movable
    // aside); empty when saving is possible.
    const std::string& saveBlocked() const { return saveBlocked_; }
    // The values written or removed since the last successful Flush, each once, in the order
    // first changed ("Day", "Read 5787").
    std::vector<std::string> PendingNames() const;

private:
    friend class HiveFileKey;
    struct PendingWrite {
        std::string keyPath;  // full path
        bool keyOnly;         // a created key without a value
        HiveValue value;
        bool removed = false;  // the value was deleted
        RegistryEdit edit;     // set: run again on the value the flush finds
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
