// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The start-up baselines: the least a Qt Widgets program does to put one empty window of a given
// size on the screen, and with --main-window a QMainWindow showing a line of text in a QLabel.
// Started by bench_startup from its own binary, as the reader is.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int width = 640, height = 480;
    bool mainWindow = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--main-window") == 0) {
            mainWindow = true;
        } else if (std::sscanf(argv[i], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "usage: bench_bare_window [--main-window] [WIDTHxHEIGHT]\n");
            return 2;
        }
    }
    std::unique_ptr<QWidget> window;
    if (mainWindow) {
        auto main = std::make_unique<QMainWindow>();
        main->setCentralWidget(new QLabel(QStringLiteral("In the beginning"), main.get()));
        window = std::move(main);
    } else {
        window = std::make_unique<QWidget>();
    }
    window->resize(width, height);
    window->show();
    return QApplication::exec();
}
