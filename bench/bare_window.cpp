// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The start-up baseline: the least a Qt Widgets program does to put one empty window of a given
// size on the screen. Started by bench_startup from its own binary, as the reader is.
#include <QApplication>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 640, height = 480;
    if (argc == 2 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: bench_bare_window [WIDTHxHEIGHT]\n");
        return 2;
    }
    QWidget window;
    window.resize(width, height);
    window.show();
    return QApplication::exec();
}
