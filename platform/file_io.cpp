// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// POSIX file operations: reads that never block on a pipe or device, and saves that a crash or a
// second writer at the same time cannot leave half written.
#include "platform/file_io.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

struct CloseDir {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using UniqueDir = std::unique_ptr<DIR, CloseDir>;

// Why a path cannot be read or replaced as a file, for the messages.
const char* NotAFileText(mode_t mode) {
    if (S_ISDIR(mode)) return "it is a folder, not a regular file";
    if (S_ISFIFO(mode)) return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
    if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
    return "it is not a regular file";
}

}  // namespace

FileReadResult ReadWholeFile(const std::string& path, size_t limit, std::string* out,
                             std::string* error) {
    // Opening a named pipe waits for a writer, and a device may wait or never end: look first,
    // and open without waiting in case the path was replaced in between.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FileReadResult::Missing;
        *error = std::strerror(errno);
        return FileReadResult::Error;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = NotAFileText(st.st_mode);
        return FileReadResult::NotAFile;
    }
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        if (errno == ENOENT) return FileReadResult::Missing;
        *error = std::strerror(errno);
        return FileReadResult::Error;
    }
    if (::fstat(fd.get(), &st) != 0) {
        *error = std::strerror(errno);
        return FileReadResult::Error;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = NotAFileText(st.st_mode);
        return FileReadResult::NotAFile;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) return FileReadResult::TooLarge;
    out->clear();
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = std::strerror(errno);
            return FileReadResult::Error;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        // The file may have grown since fstat.
        if (out->size() > limit) return FileReadResult::TooLarge;
    }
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

constexpr std::string_view kTempMark = ".tmp-";

// ".NAME.tmp-" and the six letters or digits that mkostemp puts for XXXXXX.
bool IsTemporaryOf(std::string_view entry, std::string_view base) {
    const size_t head = 1 + base.size() + kTempMark.size();
    if (entry.size() != head + 6 || entry[0] != '.' || entry.substr(1, base.size()) != base ||
        entry.substr(1 + base.size(), kTempMark.size()) != kTempMark) {
        return false;
    }
    for (char c : entry.substr(head)) {
        if (!(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
            return false;
        }
    }
    return true;
}

// Removes the temporary files that killed saves left beside the file. A save holds its own
// temporary file locked from the moment it is sure of its name until it has renamed it, so one
// that can be locked belongs to no running save; it is removed only while its name still leads to
// the file locked. `own` (a name in the folder) is skipped.
void RemoveLeftoverTemporaries(const std::string& folder, std::string_view base,
                               std::string_view own) {
    UniqueDir listing(::opendir(folder.c_str()));
    if (!listing) return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(listing.get())) {
        if (IsTemporaryOf(e->d_name, base) && own != e->d_name) names.emplace_back(e->d_name);
    }
    const int dir = ::dirfd(listing.get());
    for (const std::string& name : names) {
        UniqueFd fd(
            ::openat(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid()) continue;
        struct stat held, named;
        if (::fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            ::unlinkat(dir, name.c_str(), 0);
        }
    }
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
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        *error = NotAFileText(old.st_mode);
        return false;
    }
    std::string folder = FolderOf(path);
    if (!MakeFolders(folder, error)) return false;
    const std::string base = path.substr(path.find_last_of('/') + 1);
    std::string temp;
    UniqueFd fd;
    // Another save's cleaner may hold the new file, or have removed its name, before this one
    // locks it: then another one is made.
    for (int attempt = 0; attempt < 8; ++attempt) {
        temp = folder + "/." + base + std::string(kTempMark) + "XXXXXX";
        fd.Reset(::mkostemp(temp.data(), O_CLOEXEC));
        if (!fd.valid()) {
            *error = "cannot create a file in " + folder + ": " + std::strerror(errno);
            return false;
        }
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            // Where locks are not supported nobody can lock a leftover either, so nothing is
            // removed and the name is safe without one. Held already: a cleaner has it, and
            // removes it.
            if (errno != EWOULDBLOCK && errno != EINTR) break;
        } else {
            struct stat mine, named;
            if (::fstat(fd.get(), &mine) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
                mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
                break;
            }
        }
        fd.Reset();
    }
    if (!fd.valid()) {
        *error = "cannot keep a temporary file in " + folder;
        return false;
    }
    RemoveLeftoverTemporaries(folder, base, std::string_view(temp).substr(folder.size() + 1));
    // Removed while still locked (fd closes after), so that no cleaner mistakes it for a
    // leftover meanwhile.
    auto failWith = [&](const char* what) {
        *error = std::string(what) + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    };
    if (exists) ::fchmod(fd.get(), old.st_mode & 07777);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failWith("write");
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return failWith("fsync");
    // Renamed while still locked; closing releases the lock.
    if (::rename(temp.c_str(), path.c_str()) != 0) return failWith("rename");
    fd.Reset();
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid()) ::fsync(dir.get());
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

UniqueFd TakeFolderSaveTurn(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return fd;
    for (int waited = 0; waited < 2000; waited += 5) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        ::usleep(5000);
    }
    return UniqueFd();
}
