// Icon 101 from the compiled-in PNGs and the button strip from its XPM text.
#include "platform/qt/qt_images.h"

#include <QPixmap>

#include "resources/icons/buttons.xpm"

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/dayleaf-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

std::vector<QIcon> ButtonImages() {
    const QPixmap strip(kBarButtonsXpm);
    std::vector<QIcon> images;
    for (int i = 0; i < 7; ++i) images.emplace_back(strip.copy(i * 16, 0, 16, 16));
    return images;
}
