// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Icon 101 from the compiled-in PNGs and the button strip from its XPM text.
#include "platform/qt/qt_images.h"

#include <QImageReader>
#include <QPixmap>
#include <utility>

#include "resources/icons/buttons.xpm"

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Converted in place into the pixmap: no second copy of each picture is ever held.
        QImage image = QImageReader(QStringLiteral(":/icons/dayleaf-%1.png").arg(size)).read();
        if (image.size() == QSize(size, size)) icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    return icon;
}

std::vector<QIcon> ButtonImages(bool light) {
    QPixmap strip(kBarButtonsXpm);
    if (light) {
        // Outlines and the dark red of the today leaf would vanish on a dark bar.
        QImage image = strip.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(row[x]) == 0) continue;
                const QRgb c = row[x] & 0xFFFFFF;
                if (c == 0x000000) row[x] = qRgb(0xE8, 0xE8, 0xE8);
                if (c == 0x800000) row[x] = qRgb(0xFF, 0x80, 0x80);
                if (c == 0x0000FF) row[x] = qRgb(0x60, 0x90, 0xFF);
            }
        }
        strip = QPixmap::fromImage(image);
    }
    std::vector<QIcon> images;
    for (int i = 0; i < 7; ++i) images.emplace_back(strip.copy(i * 16, 0, 16, 16));
    return images;
}
