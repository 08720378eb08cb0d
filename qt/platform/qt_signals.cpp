// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Self-pipe delivery of termination signals into the Qt loop.
#include "qt/platform/qt_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <memory>

namespace {

int gPipe[2] = {-1, -1};
void (*gHandler)() = nullptr;
std::unique_ptr<QSocketNotifier> gNotifier;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Runs inside a signal, where little may be called: write is async-signal-safe, and errno is put
// back because the interrupted code may be about to read it.
extern "C" void OnSignal(int) {
    const int saved = errno;
    const char byte = 1;
    if (gPipe[1] >= 0) {
        // The pipe does not block, so when it is full the byte is dropped; those already waiting
        // still wake the loop.
        [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
    }
    errno = saved;
}

void OnReadable() {
    char buffer[16];
    // Empties the pipe until the non-blocking read fails, so signals that piled up give one
    // handler call.
    while (read(gPipe[0], buffer, sizeof buffer) > 0) {}
    if (gHandler) gHandler();
}

}  // namespace

bool InstallTerminationHandler(void (*handler)()) {
    gHandler = handler;
    // A second call keeps the open pipe and its notifier and changes only gHandler.
    if (gPipe[0] < 0) {
        if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            gPipe[0] = gPipe[1] = -1;
            return false;
        }
        gNotifier = std::make_unique<QSocketNotifier>(gPipe[0], QSocketNotifier::Read);
        QObject::connect(gNotifier.get(), &QSocketNotifier::activated, [] { OnReadable(); });
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) sigaction(s, &action, nullptr);
    return true;
}

void RemoveTerminationHandler() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, nullptr);
    // The notifier goes before the descriptor it watches is closed.
    gNotifier.reset();
    for (int& fd : gPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    gHandler = nullptr;
}
