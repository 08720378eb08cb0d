// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Single instance over a Unix-domain socket with a peer-credential check, on plain POSIX calls
// and QtCore's socket notifier.
#include "qt/window/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

namespace {

constexpr size_t kMaxRequest = 64;

using Clock = std::chrono::steady_clock;

bool IsPrivateFolder(const std::string& dir, uid_t uid) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

// False when the path does not fit a socket address.
bool SocketAddress(const std::string& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Waits until fd is ready for events or the deadline passes; false on the deadline.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = poll(&p, 1, MsLeft(deadline));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

RequestRead ReadInstanceRequest(std::string_view got, InstanceRequest* kind) {
    bool partial = false;
    for (const auto& [text, request] :
         {std::pair{std::string_view(kInstanceRequest), InstanceRequest::FrontOrToday},
          std::pair{std::string_view(kInstanceTodayRequest), InstanceRequest::FrontOnToday}}) {
        if (got == text) {
            *kind = request;
            return RequestRead::Whole;
        }
        if (text.starts_with(got)) partial = true;
    }
    return partial ? RequestRead::Partial : RequestRead::Stray;
}

InstanceAction DecideInstanceAction(bool mainActive, bool ownWindowActive, InstanceRequest request,
                                    bool modalOpen) {
    if (request == InstanceRequest::FrontOnToday) {
        return modalOpen || ownWindowActive ? InstanceAction::BringToFront
                                            : InstanceAction::FrontOnToday;
    }
    if (mainActive) return InstanceAction::GoToToday;
    if (ownWindowActive) return InstanceAction::Nothing;
    return InstanceAction::BringToFront;
}

std::string InstanceDisplayKey(std::string_view platform, const char* x11Display,
                               const char* waylandDisplay, const char* runtimeDir) {
    if (platform == "xcb") {
        std::string display = x11Display ? x11Display : "";
        if (display.empty()) return {};
        // ":1", ":1.0" and "unix:1" are one server; the screen is only where a window opens.
        const size_t colon = display.rfind(':');
        if (colon != std::string::npos) {
            const size_t dot = display.find('.', colon);
            if (dot != std::string::npos) display.resize(dot);
            if (display.compare(0, colon, "unix") == 0) display.erase(0, colon);
        }
        return "x11" + display;
    }
    if (platform.starts_with("wayland")) {
        // The compositor's default socket when none is named, as libwayland takes it.
        std::string socket = waylandDisplay && *waylandDisplay ? waylandDisplay : "wayland-0";
        if (socket[0] != '/') {
            if (!runtimeDir || !*runtimeDir) return {};
            socket = std::string(runtimeDir) + "/" + socket;
        }
        return "wayland:" + socket;
    }
    return std::string(platform);
}

std::optional<std::string> InstanceSocketPath(const char* runtimeDir, const char* tmpDir, uid_t uid,
                                              std::string_view displayKey, std::string* why) {
    const auto inFolder = [displayKey](const std::string& dir) {
        std::string name = kInstanceName;
        if (displayKey.empty()) return dir + "/" + name;
        name += '@';
        std::string spelled;
        for (const char c : displayKey) {
            const auto u = static_cast<unsigned char>(c);
            if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                c == '.' || c == ':' || c == '_' || c == '+' || c == '-') {
                spelled += c;
            } else {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", u);
                spelled += hex;
            }
        }
        std::string path = dir + "/" + name + spelled;
        if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
        // FNV-1a: any spread will do, the key only has to differ from the others.
        uint64_t hash = 0xcbf29ce484222325ull;
        for (const char c : displayKey) {
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
        }
        char digest[20];
        std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(hash));
        return dir + "/" + name + digest;
    };
    if (runtimeDir && *runtimeDir && IsPrivateFolder(runtimeDir, uid)) {
        return inFolder(runtimeDir);
    }
    std::string dir = (tmpDir && *tmpDir) ? tmpDir : "/tmp";
    dir += "/dayleaf-" + std::to_string(uid);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!IsPrivateFolder(dir, uid)) {
        if (why) *why = dir + " is not a folder that only this user may enter";
        return std::nullopt;
    }
    return inFolder(dir);
}

std::optional<uid_t> PeerUid(int socketDescriptor) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
        length != sizeof cred) {
        return std::nullopt;
    }
    return cred.uid;
}

HandOver HandOverToRunningInstance(const std::string& path, int timeoutMs,
                                   InstanceRequest request) {
    sockaddr_un address;
    if (!SocketAddress(path, &address)) return HandOver::NoInstance;
    const Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (socket.get() < 0) return HandOver::NoInstance;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // A full queue of waiting connections means somebody listens but does not take them.
    for (;;) {
        if (connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            0) {
            break;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return HandOver::NoInstance;  // nobody listens there
        if (MsLeft(deadline) == 0) return HandOver::NoAnswer;
        usleep(10000);
    }
    // Talk only to an instance of this user.
    const auto peer = PeerUid(socket.get());
    if (!peer || *peer != getuid()) return HandOver::NoInstance;
    const std::string_view bytes(request == InstanceRequest::FrontOnToday ? kInstanceTodayRequest
                                                                          : kInstanceRequest);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n =
            send(socket.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(socket.get(), POLLOUT, deadline)) return HandOver::NoAnswer;
        } else {
            return HandOver::NoAnswer;
        }
    }
    const std::string_view expected(kInstanceAnswer);
    std::string answer;
    while (answer.size() < expected.size()) {
        char buffer[16];
        const ssize_t n = recv(socket.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            answer.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!WaitFor(socket.get(), POLLIN, deadline)) break;
        } else {
            break;  // it closed the connection, or it broke
        }
    }
    return answer == expected ? HandOver::Done : HandOver::NoAnswer;
}

// One accepted connection: the bytes of the request read so far.
struct InstanceServer::Connection {
    int fd = -1;
    std::string got;
    QSocketNotifier* notifier = nullptr;  // owned by the server (its QObject parent)
};

InstanceServer::InstanceServer(std::function<void(InstanceRequest)> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)) {}

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::Listen(const std::string& path) {
    Close();
    sockaddr_un address;
    if (!SocketAddress(path, &address)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto* any = reinterpret_cast<const sockaddr*>(&address);
    bool bound = bind(fd, any, sizeof address) == 0;
    struct stat st {};
    if (!bound && errno == EADDRINUSE && lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        // Somebody's socket file is there but nobody answered the hand-over: left by an
        // instance that is gone. Anything but a socket is not ours to remove.
        unlink(path.c_str());
        bound = bind(fd, any, sizeof address) == 0;
    }
    // Owner-only, as the folder is; the peer's user is checked on every connection as well.
    if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, SOMAXCONN) != 0) {
        if (bound) unlink(path.c_str());
        close(fd);
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    if (lstat(path.c_str(), &st) == 0) {
        socketDevice_ = st.st_dev;
        socketInode_ = st.st_ino;
    }
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &InstanceServer::OnConnection);
    return true;
}

void InstanceServer::Close() {
    for (const std::unique_ptr<Connection>& c : connections_) {
        delete c->notifier;
        close(c->fd);
    }
    connections_.clear();
    if (listenFd_ < 0) return;
    delete listenNotifier_;
    listenNotifier_ = nullptr;
    close(listenFd_);
    listenFd_ = -1;
    // A later start may have put its own socket there meanwhile.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && st.st_dev == socketDevice_ && st.st_ino == socketInode_) {
        unlink(path_.c_str());
    }
    path_.clear();
}

void InstanceServer::OnConnection() {
    for (;;) {
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // none waiting (or out of descriptors: the next turn tries again)
        }
        const auto peer = PeerUid(fd);
        if (!peer || *peer != getuid()) {
            close(fd);
            continue;
        }
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        Connection* raw = c.get();
        connect(c->notifier, &QSocketNotifier::activated, this, [this, raw] { OnReadable(raw); });
        connections_.push_back(std::move(c));
    }
}

void InstanceServer::Drop(Connection* connection) {
    connection->notifier->setEnabled(false);
    connection->notifier->deleteLater();  // it may be the one delivering this call
    close(connection->fd);
    std::erase_if(connections_, [connection](const std::unique_ptr<Connection>& c) {
        return c.get() == connection;
    });
}

void InstanceServer::OnReadable(Connection* connection) {
    char buffer[kMaxRequest];
    const ssize_t n = recv(connection->fd, buffer, kMaxRequest - connection->got.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
        Drop(connection);  // ended (or broke) before a whole request
        return;
    }
    connection->got.append(buffer, static_cast<size_t>(n));
    InstanceRequest request = InstanceRequest::FrontOrToday;
    const RequestRead read = ReadInstanceRequest(connection->got, &request);
    if (read == RequestRead::Stray) {
        Drop(connection);
        return;
    }
    if (read == RequestRead::Partial) return;
    // Taken is answered at once, and only one request is taken per connection; the handler runs
    // at the loop's next turn, so that the other start never waits on what the request brings
    // up (a message box, a dialog).
    send(connection->fd, kInstanceAnswer, std::strlen(kInstanceAnswer),
         MSG_NOSIGNAL | MSG_DONTWAIT);
    Drop(connection);
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            if (onRequest_) onRequest_(request);
        },
        Qt::QueuedConnection);
}

bool HandOverOrListen(const std::string& path, int timeoutMs, InstanceServer& server,
                      std::FILE* messages, InstanceRequest request) {
    // Only the look and the listen are serialised: the start that listens answers from its
    // loop, also while its start-up shows a message.
    const InstanceStartLock lock(path);
    switch (HandOverToRunningInstance(path, timeoutMs, request)) {
        case HandOver::NoInstance: break;
        case HandOver::Done: return true;
        case HandOver::NoAnswer:
            // Stopped or hung: a second window beside it would fight over the same settings.
            if (messages) {
                std::fprintf(messages,
                             "dayleaf: the running Dayleaf did not answer within %g s "
                             "(it may be stopped or busy); this start opens no "
                             "window\n",
                             timeoutMs / 1000.0);
            }
            return true;
    }
    if (!server.Listen(path) && messages) {
        std::fprintf(messages,
                     "dayleaf: cannot listen at %s; a second start will open a second "
                     "window\n",
                     path.c_str());
    }
    return false;
}

InstanceStartLock::InstanceStartLock(const std::string& socketPath) {
    const std::string lockPath = socketPath + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

InstanceStartLock::~InstanceStartLock() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}
