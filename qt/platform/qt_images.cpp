// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// Icon 101 from the compiled-in PNGs and the button strip from its XPM text.
#include "qt/platform/qt_images.h"

#include <QApplication>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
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

namespace {

// A style's picture fetched from that style the first time it is needed.
class DeferredStyleIcon final : public QIconEngine {
public:
    DeferredStyleIcon(QStyle* source, QStyle::StandardPixmap which, const QStyleOption* option)
        : source_(source), which_(which) {
        if (option) {
            option_ = *option;
            option_.styleObject = nullptr;  // it may be gone by then
        }
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        Real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return Real().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return Real().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return Real().availableSizes(mode, state);
    }
    bool isNull() override { return Real().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStyleIcon"); }
    QIconEngine* clone() const override {
        auto* copy = new DeferredStyleIcon(source_, which_, &option_);
        copy->real_ = real_;
        copy->fetched_ = fetched_;
        return copy;
    }

private:
    const QIcon& Real() {
        if (!fetched_) {
            fetched_ = true;
            if (source_) real_ = source_->standardIcon(which_, &option_);
        }
        return real_;
    }

    QPointer<QStyle> source_;
    QStyle::StandardPixmap which_;
    QStyleOption option_;  // the direction the arrow points in, mostly
    QIcon real_;
    bool fetched_ = false;
};

class DeferringStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override {
        // Asked for by every bar as it is made; drawn only when the bar overflows.
        if (which == SP_ToolBarHorizontalExtensionButton ||
            which == SP_ToolBarVerticalExtensionButton) {
            return QIcon(new DeferredStyleIcon(baseStyle(), which, option));
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

}  // namespace

void DeferBarExtensionImages() {
    if (dynamic_cast<const DeferringStyle*>(QApplication::style())) return;
    // The style the application would use (the desktop's, or the one named by -style).
    const QString name = QApplication::style()->name();
    QStyle* base = QStyleFactory::create(name);
    if (!base) return;
    auto* style = new DeferringStyle(base);
    style->setObjectName(name);  // what Qt's own styles answer to
    QApplication::setStyle(style);
}
