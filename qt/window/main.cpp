// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// dayleaf: the reader's entry point.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogs/about_logic.h"
#include "platform/translation.h"
#include "qt/platform/qt_images.h"
#include "qt/platform/qt_translation.h"
#include "qt/window/main_window.h"
#include "qt/window/warm_start.h"
#include "resources/edition.h"
#include "resources/ui_bitmaps.h"

namespace {

constexpr char kHelp[] =
    "Usage: dayleaf [/today | --show-today] [Qt options]\n"
    "       dayleaf --help | --version\n"
    "The daily-study reader: opens one window on today's lesson, or on the day the last run\n"
    "left chosen.\n\n"
    "  /today        show today even when the last run left another chosen day\n"
    "  --show-today  the same, and a running Dayleaf comes to the front on today\n"
    "  --help        this text\n"
    "  --version     the version and the built-in edition\n\n"
    "Anything else on the command line is left to Qt or ignored. See dayleaf(1).\n";

// --help and --version, answered before Qt starts so that they work without a display; -1 when
// neither was asked for. Options end at "--".
int AnswerWithoutDisplay(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            std::fputs(TrC(kHelp), stdout);
        } else if (arg == "--version") {
            std::printf("dayleaf %s (%s)\n", DAYLEAF_VERSION,
                        EditionNameAscii(BuiltEditionKind()).data());
        } else {
            continue;
        }
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, TrC("dayleaf: cannot write the output: %s\n"),
                         std::strerror(errno));
            return 4;
        }
        return 0;
    }
    return -1;
}

// Whether a local socket answers at PATH; a leading '@' names an abstract one.
bool SocketAnswers(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    if (path[0] == '@') address.sun_path[0] = '\0';
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answered;
}

// An X server named by DISPLAY. Only a local one can be asked cheaply; a remote host is
// taken at its word.
bool XDisplayReachable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    const std::string_view name = display;
    const size_t colon = name.rfind(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view host = name.substr(0, colon);
    if (!host.empty() && host != "unix") return true;
    std::string number(name.substr(colon + 1));
    number = number.substr(0, number.find('.'));
    if (number.empty()) return false;
    const std::string socketPath = "/tmp/.X11-unix/X" + number;
    return SocketAnswers(socketPath) || SocketAnswers("@" + socketPath);
}

bool WaylandReachable() {
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display) return false;
    if (display[0] == '/') return SocketAnswers(display);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && SocketAnswers(std::string(runtime) + "/" + display);
}

// Qt aborts the process when its platform cannot reach a display; say it in one line instead.
// Platforms that need none (offscreen, minimal, vnc) are left to Qt.
bool DisplayToOpen(int argc, char** argv) {
    std::string_view platform;
    if (const char* env = std::getenv("QT_QPA_PLATFORM")) platform = env;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) == "-platform") platform = argv[i + 1];
    }
    if (platform.empty()) return XDisplayReachable() || WaylandReachable();
    if (platform.starts_with("xcb")) return XDisplayReachable();
    if (platform.starts_with("wayland")) return WaylandReachable();
    return true;
}

// Qt's -display (or --display) reaches only Qt's own connection: put in the environment, it keys
// the single instance by that display too, and what the reader starts opens there as well.
void TakeDisplayOption(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-display" || arg == "--display") setenv("DISPLAY", argv[i + 1], 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The program's texts before Qt's: --help and the display's absence are told without it.
    StartTranslation(ProgramLocaleDirs());
    if (const int status = AnswerWithoutDisplay(argc, argv); status >= 0) return status;
    TakeDisplayOption(argc, argv);
    if (!DisplayToOpen(argc, argv)) {
        std::fputs(TrC("dayleaf: no display to open the window on; dayleaf-cli shows the lesson on "
                       "the terminal\n"),
                   stderr);
        return 1;
    }
    WarmStart warm;
    QApplication app(argc, argv);
    warm.ApplicationMade();
    QApplication::setApplicationName(QStringLiteral("dayleaf"));
    QApplication::setApplicationDisplayName(QStringLiteral("Dayleaf"));
    // The desktop entry's name, without ".desktop": the desktop finds the icon and the entry by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(DAYLEAF_APP_ID));
    InstallTranslations(ProgramLocaleDirs());
    DeferBarExtensionImages();  // no image plugin waits before the first frame
    InstallEditionResources();
    AddUiResources();  // the tree marks that the settings load takes, the About picture
    // Qt has taken its own options out of argv by now.
    const int code = RunDayleaf(JoinCommandLine(argc, argv));
    warm.Join();  // before the application goes
    return code;
}
