// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The About box with its picture and link to the maker's web site, the update check, and the
// hand-over of an address to the desktop's browser.
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <cstring>

#include "dialogs/about_logic.h"
#include "platform/resources.h"
#include "platform/shell_open.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_text.h"
#include "resources/ui_bitmaps.h"
#include "settings/theme.h"

namespace {

constexpr int kEdge = 2;  // the system's edge width and height

// Picture 113 as an image, or a null image when the resource is missing or malformed.
QImage AboutPicture() {
    AddUiResources();  // the program's own bitmaps; adds nothing when they are there already
    ResourceBlock block;
    MonoBitmap bitmap;
    if (!FindResource(ResourceType::Bitmap, kBitmapAboutPicture, &block) ||
        !DecodeMonoBitmap(block, &bitmap)) {
        return {};
    }
    QImage image(bitmap.width, bitmap.height, QImage::Format_Mono);
    // Black on white in the light theme; the theme's ink on its page in the others.
    image.setColor(0, qRgb(gPalette.page.red, gPalette.page.green, gPalette.page.blue));
    image.setColor(1, qRgb(gPalette.text.red, gPalette.text.green, gPalette.text.blue));
    for (int y = 0; y < bitmap.height; ++y) {
        std::memcpy(image.scanLine(y), bitmap.bits + y * bitmap.stride,
                    static_cast<size_t>(bitmap.stride));
    }
    return image;
}

// The link: its text in the heading's colour on the page's (blue on white), underlined and extra
// bold; no frame, focus or pressed look.
class LinkButton final : public QPushButton {
public:
    LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        setObjectName(QStringLiteral("link"));
        setCursor(Qt::PointingHandCursor);
        const QFont base = font();
        // A size the button was never given counts as "no height".
        int32_t height = 0;
        if (base.resolveMask() & QFont::SizeResolved) {
            height = base.pixelSize() > 0
                         ? -base.pixelSize()
                         : -static_cast<int32_t>(base.pointSizeF() * logicalDpiY() / 72.0);
        }
        const QString family =
            (base.resolveMask() & QFont::FamilyResolved) ? base.family() : QString();
        const std::u16string face = FromQString(family);
        linkFont_ = MakeLinkFont(face, height, logicalDpiY());
        QFont link(ToQString(linkFont_.face));
        link.setPixelSize(std::max(1, -linkFont_.height));
        link.setWeight(static_cast<QFont::Weight>(linkFont_.weight));
        link.setUnderline(linkFont_.underline);
        setFont(link);
        const QFontMetrics metrics(link);
        const QString shown = text.left(100);
        setFixedSize(metrics.horizontalAdvance(shown) + 2 * kEdge, metrics.height() + 2 * kEdge);
    }

    const LinkFont& LinkFontChoice() const { return linkFont_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The page's colours: blue on white in the light theme.
        painter.fillRect(rect(),
                         QColor(gPalette.page.red, gPalette.page.green, gPalette.page.blue));
        painter.setFont(font());
        painter.setPen(QColor(gPalette.heading.red, gPalette.heading.green, gPalette.heading.blue));
        const QFontMetrics metrics(font());
        painter.drawText(QPoint(kEdge / 2, metrics.ascent()), text().left(100));
    }

private:
    LinkFont linkFont_;
};

class AboutDialog final : public QDialog {
public:
    explicit AboutDialog(QWidget* owner) : QDialog(owner) {
        setWindowTitle(TrQ(kAboutTitle));
        setObjectName(QStringLiteral("aboutDialog"));
        auto* grid = new QGridLayout(this);
        grid->addWidget(new QLabel(TrQ(AboutProductLine()), this), 0, 0);
        auto* picture = new QLabel(this);
        picture->setObjectName(QStringLiteral("picture"));
        picture->setPixmap(QPixmap::fromImage(AboutPicture()));
        grid->addWidget(picture, 0, 1, 3, 1, Qt::AlignTop | Qt::AlignRight);
        grid->addWidget(new QLabel(TrQ("Version %1").arg(QStringLiteral(DAYLEAF_VERSION)), this), 1,
                        0);
        grid->addWidget(new QLabel(ToQString(AboutTextLine()), this), 2, 0);
        grid->addWidget(new QLabel(TrQ(kAboutLicenceLine), this), 3, 0, 1, 2);
        grid->addWidget(new QLabel(ToQString(AboutSourceLine()), this), 4, 0, 1, 2);
        // Without the maker's address there is no site to link to: no link at all.
        if (UpdateCheckOffered()) {
            auto* link = new LinkButton(ToQString(LinkText(MakerAddress())), this);
            grid->addWidget(link, 5, 0, 1, 2, Qt::AlignLeft);
            connect(link, &QPushButton::clicked, this,
                    [link] { OpenUrl(link, std::u16string(MakerAddress()) + u"/"); });
            link->setAutoDefault(false);
        }
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        grid->addWidget(buttons, 6, 0, 1, 2);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(1); });
        buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    }
};

}  // namespace

void ShowAbout(QWidget* owner) {
    AboutDialog dialog(owner);
    dialog.exec();
}

void CheckForUpdates(QWidget* owner) {
    const std::u16string address = UpdateAddress();
    if (!address.empty()) OpenUrl(owner, address);
}

void OpenUrl(QWidget*, std::u16string_view address) { OpenInBrowser(address); }
