// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The single-instance rule on the desktop: a per-user local socket named after the window class
// "Dayleaf-English" and the display, in $XDG_RUNTIME_DIR or else in an owner-only folder. A
// second start on the same display asks the first, over that socket, to come forward (or to show
// today), and ends; a start on another display opens its own window.
#pragma once
#ifndef DAYLEAF_SEES_QT_WINDOW
#error "qt/window/ is not a layer below this file's (docs/architecture.md)"
#endif

#include <sys/types.h>

#include <QObject>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSocketNotifier;

inline constexpr char kInstanceName[] = "Dayleaf-English";
// The requests a second start may send, and the answer once one has been handled. A plain start
// asks the first to come forward, or to show today when it is in front already; a start with
// --show-today (what the reminder's notification runs) asks it to come forward on today.
inline constexpr char kInstanceRequest[] = "dayleaf front-or-today\n";
inline constexpr char kInstanceTodayRequest[] = "dayleaf front-on-today\n";
inline constexpr char kInstanceAnswer[] = "done\n";

enum class InstanceRequest : uint8_t { FrontOrToday, FrontOnToday };

enum class RequestRead : uint8_t {
    Partial,  // the beginning of a request: more is to come
    Whole,    // a whole request (*kind says which), nothing after it
    Stray,    // no request begins so
};
// What the bytes a connection has sent so far make.
RequestRead ReadInstanceRequest(std::string_view got, InstanceRequest* kind);

// What the first instance does with a request.
enum class InstanceAction { GoToToday, BringToFront, Nothing, FrontOnToday };
// mainActive: the main window is the active window; ownWindowActive: another of the program's
// windows (a dialog) is active; modalOpen: one of its dialogs is open, active or not. Coming
// forward on today leaves the day alone while a dialog is open, and only brings it forward.
InstanceAction DecideInstanceAction(bool mainActive, bool ownWindowActive,
                                    InstanceRequest request = InstanceRequest::FrontOrToday,
                                    bool modalOpen = false);

// What tells one graphical session from another, from the Qt platform in use: on X the display
// without its screen ("x11:1" for ":1.0", "x11localhost:10"), on Wayland the compositor's socket
// made absolute against runtimeDir ("wayland:/run/user/1000/wayland-0"), elsewhere the
// platform's name. Empty when an X or Wayland display is not named.
std::string InstanceDisplayKey(std::string_view platform, const char* x11Display,
                               const char* waylandDisplay, const char* runtimeDir);

// The socket's path: runtimeDir (XDG_RUNTIME_DIR; null or empty: none) when it is a folder of
// this user that nobody else may enter, else <tmpDir>/dayleaf-<uid>, made owner-only if missing.
// The socket is "Dayleaf-English@" and displayKey, its bytes other than letters, digits and
// ".:_+-" written %XX, or a digest of it where the path would not fit a socket address;
// "Dayleaf-English" for an empty key. nullopt (with *why) when no safe folder can be had.
std::optional<std::string> InstanceSocketPath(const char* runtimeDir, const char* tmpDir, uid_t uid,
                                              std::string_view displayKey, std::string* why);

enum class HandOver {
    NoInstance,  // nobody listens: this start goes on
    Done,        // the running instance took the request
    NoAnswer,    // an instance took the connection but did not answer in time
};
// Sends the request to an instance listening at path and waits up to timeoutMs for its answer.
HandOver HandOverToRunningInstance(const std::string& path, int timeoutMs,
                                   InstanceRequest request = InstanceRequest::FrontOrToday);

// The first instance's end of the socket. Accepts only connections from this user and one
// request on each; answers it at once and runs the handler at the loop's next turn.
class InstanceServer final : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(std::function<void(InstanceRequest)> onRequest,
                            QObject* parent = nullptr);
    ~InstanceServer() override;
    // Listens at path, replacing a socket left behind by an instance that is gone. False when
    // that fails (the program then runs without the rule).
    bool Listen(const std::string& path);
    void Close();

private:
    struct Connection;
    void OnConnection();
    void OnReadable(Connection* connection);
    void Drop(Connection* connection);

    std::function<void(InstanceRequest)> onRequest_;
    int listenFd_ = -1;
    std::string path_;  // the socket file this server made, removed by Close if still its own
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    QSocketNotifier* listenNotifier_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// A start's single-instance step. True when an instance holds the socket at path: it took the
// request, or it did not answer within timeoutMs (said on messages, may be null); this start
// then ends. False when this start goes on; server then listens at path (a failure to listen is
// said on messages).
bool HandOverOrListen(const std::string& path, int timeoutMs, InstanceServer& server,
                      std::FILE* messages, InstanceRequest request = InstanceRequest::FrontOrToday);

// Serialises "is anybody there? then listen" between starts of this user: an advisory lock on
// <path>.lock, held for the life of the object.
class InstanceStartLock {
public:
    explicit InstanceStartLock(const std::string& socketPath);
    ~InstanceStartLock();
    InstanceStartLock(const InstanceStartLock&) = delete;
    InstanceStartLock& operator=(const InstanceStartLock&) = delete;

private:
    int fd_ = -1;
};

// The user id of the process at the other end of a connected local socket, or nullopt.
std::optional<uid_t> PeerUid(int socketDescriptor);
