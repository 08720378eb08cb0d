// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Single instance over a local socket with a peer-credential check.
#include "shell/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <cerrno>
#include <cstring>

namespace {

// Lets a second start of the program find the running one of the same user and pass a request to
// it instead of opening another window. HandOverOrListen takes the start lock, tries the hand-over
// as a client, and turns into the server only when no instance was found. Both ends compare the
// peer's uid with their own before they exchange anything. On the server side OnConnection ties
// each accepted socket to OnReadable, which gathers the request, answers it and queues the
// handler, so the server depends on a running event loop.
constexpr qint64 kMaxRequest = 64;

// lstat does not follow links, so a symbolic link to a folder fails S_ISDIR. Any group or other
// permission bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves 0.
bool IsPrivateFolder(const std::string& dir, uid_t uid) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

}  // namespace

InstanceAction DecideInstanceAction(bool mainActive, bool ownWindowActive) {
    if (mainActive) return InstanceAction::GoToToday;
    if (ownWindowActive) return InstanceAction::Nothing;
    return InstanceAction::BringToFront;
}

std::optional<std::string> InstanceSocketPath(const char* runtimeDir, const char* tmpDir, uid_t uid,
                                              std::string* why) {
    if (runtimeDir && *runtimeDir && IsPrivateFolder(runtimeDir, uid)) {
        return std::string(runtimeDir) + "/" + kInstanceName;
    }
    std::string dir = (tmpDir && *tmpDir) ? tmpDir : "/tmp";
    // With uid 1000 and no tmpDir this gives /tmp/dayleaf-1000, so users sharing the temporary
    // folder do not collide.
    dir += "/dayleaf-" + std::to_string(uid);
    // An existing entry is accepted here because an earlier run may have made it; the check below
    // then decides whether it is a private folder of this user.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (why) *why = dir + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (!IsPrivateFolder(dir, uid)) {
        if (why) *why = dir + " is not a folder that only this user may enter";
        return std::nullopt;
    }
    return dir + "/" + kInstanceName;
}

std::optional<uid_t> PeerUid(int socketDescriptor) {
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // The kernel supplies these credentials, not the peer's own messages. A result of another
    // length counts as no answer.
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
        length != sizeof cred) {
        return std::nullopt;
    }
    return cred.uid;
}

// The timeout applies to each wait separately, so connecting, writing and reading together can
// take longer than timeoutMs.
HandOver HandOverToRunningInstance(const std::string& path, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    if (!socket.waitForConnected(timeoutMs)) return HandOver::NoInstance;
    // Talk only to an instance of this user.
    const auto peer = PeerUid(static_cast<int>(socket.socketDescriptor()));
    if (!peer || *peer != getuid()) return HandOver::NoInstance;
    socket.write(kInstanceRequest, static_cast<qint64>(std::strlen(kInstanceRequest)));
    if (!socket.waitForBytesWritten(timeoutMs)) return HandOver::NoAnswer;
    QByteArray answer;
    // The answer may come in pieces. A failed wait ends the loop, and the comparison below then
    // turns a partial answer into NoAnswer.
    while (answer.size() < static_cast<qsizetype>(std::strlen(kInstanceAnswer))) {
        if (!socket.waitForReadyRead(timeoutMs)) break;
        answer += socket.readAll();
    }
    return answer == kInstanceAnswer ? HandOver::Done : HandOver::NoAnswer;
}

InstanceServer::InstanceServer(std::function<void()> onRequest, QObject* parent)
    : QObject(parent), onRequest_(std::move(onRequest)), server_(new QLocalServer(this)) {
    // The access option only affects a later listen(), so it is set here, before Listen can run.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::OnConnection);
}

InstanceServer::~InstanceServer() { Close(); }

// Call this only after a hand-over found no instance, as HandOverOrListen does: an address in use
// is taken for a leftover, and its socket file is removed before the single retry.
bool InstanceServer::Listen(const std::string& path) {
    const QString name = QString::fromStdString(path);
    if (server_->listen(name)) return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    // Somebody's socket file is there but nobody answered the hand-over: left by an instance
    // that is gone.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void InstanceServer::Close() {
    if (server_->isListening()) server_->close();
}

void InstanceServer::OnConnection() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        const auto peer = PeerUid(static_cast<int>(socket->socketDescriptor()));
        if (!peer || *peer != getuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read now.
        if (socket->bytesAvailable() > 0) OnReadable(socket);
    }
}

void InstanceServer::OnReadable(QLocalSocket* socket) {
    const QByteArray expected(kInstanceRequest);
    // The part of the request received so far is kept as a property of the socket, so each
    // connection has its own between calls.
    QByteArray got = socket->property("dayleafRequest").toByteArray();
    got += socket->read(kMaxRequest - got.size());
    // Anything that is not a beginning of the expected request drops the connection at once; a
    // correct but incomplete beginning waits for more.
    if (!expected.startsWith(got) || got.size() > expected.size()) {
        socket->abort();
        return;
    }
    if (got.size() < expected.size()) {
        socket->setProperty("dayleafRequest", got);
        return;
    }
    // Only one request per connection: anything further is ignored.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // Taken is answered at once; the handler runs at the loop's next turn, so that the other
    // start never waits on what the request brings up (a message box, a dialog).
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(kInstanceAnswer, static_cast<qint64>(std::strlen(kInstanceAnswer)));
        socket->flush();
        socket->disconnectFromServer();
    }
    // With this object as the context, a queued call is dropped if the server is destroyed before
    // the loop reaches it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (onRequest_) onRequest_();
        },
        Qt::QueuedConnection);
}

// True means that this start must open no window. False lets it go on, even when listening failed.
bool HandOverOrListen(const std::string& path, int timeoutMs, InstanceServer& server,
                      std::FILE* messages) {
    // Only the look and the listen are serialised: the start that listens answers from its
    // loop, also while its start-up shows a message.
    const InstanceStartLock lock(path);
    switch (HandOverToRunningInstance(path, timeoutMs)) {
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

// Waits without a time limit while another start holds the lock. If opening or locking fails, fd_
// stays or becomes -1 and the start goes on without the lock.
InstanceStartLock::InstanceStartLock(const std::string& socketPath) {
    const std::string lockPath = socketPath + ".lock";
    fd_ = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

// The lock file stays on disk: removing it could let two starts lock different files under the
// same name.
InstanceStartLock::~InstanceStartLock() {
    if (fd_ >= 0) {
        flock(fd_, LOCK_UN);
        close(fd_);
    }
}
