// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Arbitrary bytes sent to the running instance's socket, in pieces of a size taken from the
// input: the server must stay inside its buffers, run the request handler at most once
// per connection and only for bytes that begin with one of the requests, with that request's
// kind (always for a request alone, however it is split), answer only then, and end every
// connection that strays from them.
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "qt/window/single_instance.h"

namespace {

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

int gHandled = 0;
InstanceRequest gKind = InstanceRequest::FrontOrToday;
std::string gPath;
InstanceServer* gServer = nullptr;

void Pump() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Bytes this end wrote that the server has not read yet.
int Unread(int fd) {
    int n = 0;
    return ioctl(fd, SIOCOUTQ, &n) == 0 ? n : 0;
}

// Reads what the server sent without waiting; true once it closed the connection.
bool Drain(int fd, std::string* answer) {
    char buffer[64];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            answer->append(buffer, static_cast<size_t>(n));
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

// Runs the server until it has read everything sent or closed the connection.
bool PumpUntilRead(int fd, std::string* answer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (int round = 0;; ++round) {
        Pump();
        if (Drain(fd, answer)) return true;
        if (Unread(fd) == 0) {
            // What the server does with the bytes happens in the turn that reads them.
            Pump();
            return Drain(fd, answer);
        }
        Check(std::chrono::steady_clock::now() < deadline);  // the server stopped reading
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, round < 100 ? 0 : 1);
    }
}

void RemoveSocketFolder() {
    delete gServer;
    gServer = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(gPath).parent_path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static auto* app = new QCoreApplication(*argc, *argv);
    (void)app;
    std::string dir = (std::filesystem::temp_directory_path() / "dayleaf-fuzz-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    gPath = dir + "/" + kInstanceName;
    gServer = new InstanceServer([](InstanceRequest kind) {
        ++gHandled;
        gKind = kind;
    });
    if (gPath.size() >= sizeof(sockaddr_un::sun_path) || !gServer->Listen(gPath)) {
        std::fprintf(stderr, "fuzz_instance_request: cannot listen at %s\n", gPath.c_str());
        std::abort();
    }
    std::atexit(RemoveSocketFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // First byte: the piece size (low 6 bits, plus 1) and whether this end stops writing after
    // the last piece (bit 7). The rest: the bytes sent.
    const size_t piece = (data[0] & 0x3F) + 1u;
    const bool halfClose = (data[0] & 0x80) != 0;
    const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string_view plain(kInstanceRequest), today(kInstanceTodayRequest);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, gPath.c_str(), gPath.size() + 1);
    Check(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);

    const int handledBefore = gHandled;
    std::string answer;
    bool closed = false;
    for (size_t at = 0; at < sent.size() && !closed; at += piece) {
        const std::string_view part = sent.substr(at, piece);
        if (send(fd, part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) {
            closed = true;  // the server has ended the connection
            break;
        }
        closed = PumpUntilRead(fd, &answer);
    }
    if (halfClose && !closed) shutdown(fd, SHUT_WR);
    if (!closed) closed = PumpUntilRead(fd, &answer);
    // The server answers at once and runs the handler at the loop's next turn.
    Pump();

    const int handled = gHandled - handledBefore;
    Check(handled == 0 || handled == 1);
    if (handled == 1) {
        const std::string_view request = gKind == InstanceRequest::FrontOnToday ? today : plain;
        Check(sent.substr(0, request.size()) == request);
        Check(answer == kInstanceAnswer);
    } else {
        Check(answer.empty());
    }
    if (sent == plain || sent == today) {
        Check(handled == 1);
        Check(gKind ==
              (sent == today ? InstanceRequest::FrontOnToday : InstanceRequest::FrontOrToday));
    }
    // Strayed from both requests, or answered.
    if (!plain.starts_with(sent) && !today.starts_with(sent)) Check(closed);

    close(fd);
    Pump();
    Pump();
    return 0;
}
