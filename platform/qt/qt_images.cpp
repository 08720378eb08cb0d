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

std::vector<QIcon> ButtonImages() {
    const QPixmap strip(kBarButtonsXpm);
    std::vector<QIcon> images;
    for (int i = 0; i < 7; ++i) images.emplace_back(strip.copy(i * 16, 0, 16, 16));
    return images;
}
