// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright The Dayleaf developers
// The "Choose Font" dialog: the desktop's font families, the fourteen heights and a sample.
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QListWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/font_logic.h"
#include "qt/dialogs/dialogs.h"
#include "qt/platform/qt_surface.h"
#include "qt/platform/qt_text.h"

namespace {

// Lets the user pick a font face and a cell height from two lists, with a sample text shown in the
// chosen font. The constructor fills and selects the lists first and connects their signals last;
// from then on a selection runs through TakeLists into work_, from which Refresh builds the
// sample's font. The caller's FontChoice receives the result when Ok hands work_ to
// StoreFontChoice, and ShowFontDialog turns the dialog's result code into a DialogEnd. The lists
// and the sample have no layout: Place positions them whenever their common parent is resized.
QRect ToQRect(const Rect& r) {
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

class FontDialog final : public QDialog {
public:
    FontDialog(QWidget* owner, FontChoice* choice) : QDialog(owner), choice_(choice) {
        setWindowTitle(TrQ("Choose Font"));
        setObjectName(QStringLiteral("fontDialog"));
        area_ = new QWidget(this);
        area_->installEventFilter(this);
        families_ = new QListWidget(area_);
        families_->setObjectName(QStringLiteral("families"));
        heights_ = new QListWidget(area_);
        heights_->setObjectName(QStringLiteral("heights"));
        sample_ = new QTextEdit(area_);
        sample_->setObjectName(QStringLiteral("sample"));
        sample_->setAcceptRichText(false);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 7);  // the placement keeps its own margins
        buttons->setContentsMargins(0, 0, 7, 0);
        layout->addWidget(area_, 1);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });

        PrepareDialog(this);
        FixAsciiBase(choice_);
        sample_->setPlainText(ToQString(SampleText(choice_->fontAsciiBase)));

        std::vector<std::u16string> reported;
        for (const QString& family : QFontDatabase::families()) {
            reported.push_back(FromQString(family));
        }
        std::vector<std::u16string> families = MergeFoundries(reported);
        SortFamilies(&families);
        for (const std::u16string& family : families) families_->addItem(ToQString(family));
        // start.row counts in the merged and sorted vector, so the list must hold its rows in that
        // same order, or another family would be selected.
        const FamilyStart start = StartFamilies(families, FaceName(*choice_), FaceInUse());
        work_.face = start.face;
        SelectRow(families_, start.row);

        const std::vector<int32_t> heights = HeightList(choice_->fontSize);
        for (int32_t h : heights) heights_->addItem(QString::number(h));
        SelectRow(heights_, FindHeight(heights, choice_->fontSize));

        // Only what the user does from here on changes the sample, and only a face the user
        // picked replaces the stored one.
        auto touchFamilies = [this] {
            familiesTouched_ = true;
            Refresh();
        };
        connect(families_, &QListWidget::currentRowChanged, this, touchFamilies);
        // currentRowChanged stays silent when the row that is already current is clicked, so the
        // click is heard too; that is how the family selected at the start can be picked on
        // purpose.
        connect(families_, &QListWidget::itemClicked, this, touchFamilies);
        connect(heights_, &QListWidget::currentRowChanged, this, [this] { Refresh(); });
        connect(heights_, &QListWidget::itemClicked, this, [this] { Refresh(); });
        connect(families_, &QListWidget::itemDoubleClicked, this, [this] {
            familiesTouched_ = true;
            Ok();
        });
        connect(heights_, &QListWidget::itemDoubleClicked, this, [this] { Ok(); });
        families_->setFocus();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == area_ && event->type() == QEvent::Resize) Place();
        return QDialog::eventFilter(watched, event);
    }

private:
    // The family the lesson's default face resolves to.
    static std::u16string FaceInUse() {
        QtSurface probe(nullptr);
        // QFontInfo gives the family the system really matched, where QFont::family() would give
        // the one requested.
        return FromQString(
            QFontInfo(probe.FontOf(probe.CreateFont(u"", 0, kWeightNormal))).family());
    }

    // No row becomes -1, which leaves the list without a current item, so TakeLists then passes
    // null for it; row 0 stays 0 and selects the first entry.
    static void SelectRow(QListWidget* list, std::optional<size_t> row) {
        list->setCurrentRow(row ? static_cast<int>(*row) : -1);
    }

    // Passes null for a list without a selected current item, and for the families until
    // familiesTouched_ is set, so a face merely preselected is not reported as picked. The
    // optionals own the strings whose addresses go to TakeSelections.
    void TakeLists() {
        std::optional<std::u16string> face, height;
        if (QListWidgetItem* item = families_->currentItem();
            familiesTouched_ && item && item->isSelected()) {
            face = FromQString(item->text());
        }
        if (QListWidgetItem* item = heights_->currentItem(); item && item->isSelected()) {
            height = FromQString(item->text());
        }
        TakeSelections(&work_, face ? &*face : nullptr, height ? &*height : nullptr);
    }

    void Refresh() {
        TakeLists();
        // The font the lesson text would get: the same face and cell height.
        QtSurface probe(nullptr);
        const QFont font = probe.FontOf(probe.CreateFont(work_.face, work_.height, kWeightNormal));
        sample_->setFont(font);
        sample_->update();
    }

    // Reads the lists again before storing, so it does not depend on a Refresh having run. The
    // code 1 is QDialog::Accepted, which ShowFontDialog tests for.
    void Ok() {
        TakeLists();
        StoreFontChoice(choice_, work_);
        done(1);
    }

    void Place() {
        const FontDialogPlacement p = PlaceFontControls(area_->width(), area_->height());
        families_->setGeometry(ToQRect(p.families));
        heights_->setGeometry(ToQRect(p.heights));
        sample_->setGeometry(ToQRect(p.sample));
        // The selections stay in sight at any size.
        for (QListWidget* list : {families_, heights_}) {
            if (QListWidgetItem* item = list->currentItem()) list->scrollToItem(item);
        }
    }

    // Owned by the caller and used until the dialog ends; the constructor reads through it without
    // a null check, which ShowFontDialog makes beforehand.
    FontChoice* choice_;
    FontWork work_;
    bool familiesTouched_ = false;
    QWidget* area_ = nullptr;
    QListWidget* families_ = nullptr;
    QListWidget* heights_ = nullptr;
    QTextEdit* sample_ = nullptr;
};

}  // namespace

DialogEnd ShowFontDialog(QWidget* owner, FontChoice* choice) {
    if (!choice) return DialogEnd::Cancel;
    FontDialog dialog(owner, choice);
    return dialog.exec() == QDialog::Accepted ? DialogEnd::Ok : DialogEnd::Cancel;
}
