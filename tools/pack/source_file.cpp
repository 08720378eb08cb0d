// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The whole of an input file, through the descriptor that was checked.
#include "tools/pack/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

bool ReadInputFile(const std::string& path, std::string* out, std::string* error, size_t limit) {
    out->clear();
    // O_NONBLOCK: opening a FIFO without a writer must not wait; a regular file ignores it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        *error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return false;
    }
    const auto tooLarge = [&] {
        *error = "larger than " + std::to_string(limit >> 20) + " MiB";
        ::close(fd);
        out->clear();
        return false;
    };
    if (static_cast<uint64_t>(st.st_size) > limit) return tooLarge();
    out->reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            ::close(fd);
            out->clear();
            return false;
        }
        if (n == 0) break;
        // A file that grows while it is read is still bounded.
        if (out->size() + static_cast<size_t>(n) > limit) return tooLarge();
        out->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
