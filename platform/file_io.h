// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Whole-file reads and atomic saves for small files the program keeps (the registry hive), and
// an owning file descriptor so that no path out of a function leaves one open.
#pragma once
#ifndef DAYLEAF_SEES_PLATFORM
#error "platform/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Owns one open file descriptor and closes it when it goes; move-only. -1: holds none.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.fd_);
            other.fd_ = -1;
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor held (releasing any flock on it) and holds `fd` instead.
    void Reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class FileReadResult : uint8_t {
    Ok,
    Missing,
    TooLarge,  // more than the limit asked for
    NotAFile,  // a folder, a named pipe, a device or a socket: not opened, *error says which
    Error,
};
// Reads the whole file into *out. Never waits: anything but a regular file is refused before it
// is opened. *error is set for NotAFile and Error only.
FileReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* out,
                             std::string* error);
// Writes a temporary file ".NAME.tmp-XXXXXX" in the same folder, flushes it to disk and renames
// it over `path`, so that the file is at every moment either the old or the new one. Creates
// missing folders; refuses a `path` that exists but is not a regular file. The temporary file is
// locked (flock) while it exists; temporary files of that name pattern that nobody holds locked
// are leftovers of saves that were killed, and are removed.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);
// Renames `path` to `path` + ".broken-YYYYMMDD-HHMMSS" (a further "-N" when taken).
bool MoveFileAside(const std::string& path, std::string* newPath, std::string* error);
// Waits (up to two seconds) until no other process saves a file in the folder of `path`, and
// holds the turn until the descriptor goes. The lock is on the folder, which a save's rename does
// not replace, so the settings and the notes beside them take turns too. Without a lock (a folder
// yet to be made, a file system without locks) the save goes on alone: the result holds none.
UniqueFd TakeFolderSaveTurn(const std::string& path);
